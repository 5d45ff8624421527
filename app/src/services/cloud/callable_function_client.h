#pragma once
// Client of the cloud project's callable functions: POST {"data": …} to
// <functions base>/<name> under the anonymous identity's bearer token.

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

class QNetworkAccessManager;

// The function answered with an error, or with a body that is not a JSON object.
class CallableFunctionException : public std::exception {
public:
  CallableFunctionException(QString status, QString message);

  const QString& status() const { return status_; }
  const QString& message() const { return message_; }
  QString toString() const { return status_ + QStringLiteral(" - ") + message_; }
  const char* what() const noexcept override { return what_.c_str(); }

private:
  QString status_;
  QString message_;
  std::string what_;
};

class CallableFunctionClient {
public:
  // Answers the current id token, or none without an identity. Must not throw.
  using IdTokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

  static constexpr std::chrono::milliseconds kDefaultTimeout{30000};
  // The largest answer read from a function; a longer one is refused while it arrives.
  static constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;

  // `functionsBaseUrl` is the installation's functions endpoint (a trailing "/" is
  // ignored). Without `network` the client keeps its own manager; a given one must
  // outlive every call.
  explicit CallableFunctionClient(QString functionsBaseUrl, IdTokenProvider idToken = {},
                                  QNetworkAccessManager* network = nullptr);
  ~CallableFunctionClient();
  CallableFunctionClient(const CallableFunctionClient&) = delete;
  CallableFunctionClient& operator=(const CallableFunctionClient&) = delete;

  const QString& functionsBaseUrl() const;

  // Answers the "result" object (empty when absent or null). `data` must be a JSON
  // object (null counts as {}). Throws CallableFunctionException, HttpTimeoutError,
  // HttpTransportError, or std::runtime_error when "result" is not an object.
  // Calls may overlap and may outlive the client.
  QCoro::Task<nlohmann::ordered_json> call(QString name, nlohmann::ordered_json data,
                                           std::chrono::milliseconds timeout = kDefaultTimeout) const;

  struct State;

private:
  std::shared_ptr<State> state_;
};

// The callable functions of one app root (in its CloudClients): the client the
// start-up builds from the installation configuration, or none. Without one,
// client() answers a client whose calls fail with status "unavailable", so
// callers need no special case for an installation without cloud. Copies share
// the client set. UI thread only.
class CallableFunctions {
public:
  CallableFunctions();
  void set(std::shared_ptr<const CallableFunctionClient> client);
  std::shared_ptr<const CallableFunctionClient> client() const;

private:
  std::shared_ptr<std::shared_ptr<const CallableFunctionClient>> slot_;
};
