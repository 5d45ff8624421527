#pragma once
// The cloud document store over its public REST interface: typed field
// encoding, commits with masks, preconditions and transforms, structured
// queries, paged listing, existence tests and polling streams in place of
// live listeners. Every request carries the anonymous identity's bearer token
// when there is one. One per app root (in its CloudClients); UI thread only.
//
//   co_await store.commit({RestWrite{"negocios/b1", data, /*merge*/ true}}, 15s);
//   auto devices = store.watch("negocios/b1/dispositivos/d1", 15s);
//   devices->listen(this, [](const std::optional<CloudMap>& fields) { … });

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/async/detach.h"
#include "base/time/time_source.h"
#include "services/cloud/cloud_value.h"
#include "services/cloud/http_transport.h"
#include "services/cloud/rest_auth_session.h"

class QNetworkAccessManager;

struct FirestoreConfig {
  QString endpoint;  // REST host, e.g. "https://firestore.example"; no trailing "/"
  QString projectId;
  QNetworkAccessManager* network = nullptr;  // none: the identity's (RestAuthSession::network())
  TimeSource* time = nullptr;                // none: TimeSource::current()
  RestAuthSession auth{};                    // whose bearer token each request carries
};

// The store answered with a status other than 200 (and other than 404 for get).
class FirestoreRestException : public std::exception {
public:
  FirestoreRestException(int code, QString status, QString message);

  int code() const { return code_; }
  const QString& status() const { return status_; }
  const QString& message() const { return message_; }
  bool isNotFound() const { return status_ == QLatin1String("NOT_FOUND"); }
  bool isPreconditionFailed() const {
    return status_ == QLatin1String("FAILED_PRECONDITION") || status_ == QLatin1String("ALREADY_EXISTS");
  }
  QString toString() const;
  const char* what() const noexcept override { return what_.c_str(); }

private:
  int code_;
  QString status_;
  QString message_;
  std::string what_;
};

// One write of a commit.
struct RestWrite {
  RestWrite(QString path = {}, CloudMap fields = {}, bool mergeFields = false, bool exists = false,
            bool notExists = false)
      : documentPath(std::move(path)),
        data(std::move(fields)),
        merge(mergeFields),
        mustExist(exists),
        mustNotExist(notExists) {}

  QString documentPath;
  CloudMap data;
  bool merge = false;         // only the fields given; nested maps merged field by field
  bool mustExist = false;     // precondition: the document exists
  bool mustNotExist = false;  // precondition: the document does not exist yet (wins)
  // Precondition: the document's update time is still this (as read by getDocument).
  std::optional<QString> updateTime;
};

// A document as read.
struct RestDoc {
  QString id;  // last segment of the document name
  CloudMap fields;
  std::optional<QString> updateTime;  // as the store wrote it
};

// One query filter; `op` is the store's operator name ("EQUAL", "IN", …).
struct RestFilter {
  QString fieldPath;
  QString op;
  CloudValue value;
};

// Repeats a loader until cancelled: the first call at once, then one interval
// after each attempt. A failing attempt emits nothing and ends nothing.
template <class T>
class PollStream {
public:
  using Loader = std::function<QCoro::Task<T>()>;
  // Answers whether a value is emitted (the document watch drops repeats).
  using Filter = std::function<bool(const T&)>;

  PollStream(Loader loader, std::chrono::milliseconds interval, TimeSource* time, Filter filter = {})
      : state_(std::make_shared<State>()) {
    state_->loader = std::move(loader);
    state_->interval = interval;
    state_->time = time;
    state_->filter = std::move(filter);
  }
  ~PollStream() { cancel(); }
  PollStream(const PollStream&) = delete;
  PollStream& operator=(const PollStream&) = delete;

  // Starts polling; `onValue` gets every emission until cancel(), the
  // stream's end or the destruction of `context` (when one is given). Once.
  void listen(QObject* context, std::function<void(const T&)> onValue) {
    if (state_->started || state_->cancelled) return;
    state_->started = true;
    state_->context = context;
    state_->hasContext = context != nullptr;
    state_->onValue = std::move(onValue);
    detach(run(state_), QStringLiteral("PollStream"));
  }
  void cancel() { state_->cancelled = true; }
  bool isActive() const { return state_->started && !state_->cancelled; }

private:
  struct State {
    Loader loader;
    std::chrono::milliseconds interval{0};
    TimeSource* time = nullptr;
    Filter filter;
    std::function<void(const T&)> onValue;
    QPointer<QObject> context;
    bool hasContext = false;
    bool started = false;
    bool cancelled = false;
    bool stopped() const { return cancelled || (hasContext && !context); }
  };

  static QCoro::Task<void> run(std::shared_ptr<State> state) {
    while (!state->stopped()) {
      try {
        auto load = state->loader();
        T value = co_await std::move(load);
        if (!state->stopped() && (!state->filter || state->filter(value))) state->onValue(value);
      } catch (...) {
        // Never reported: the next attempt comes after the interval.
      }
      if (state->stopped()) break;
      TimeSource& clock = state->time ? *state->time : TimeSource::current();
      auto pause = clock.sleep(state->interval.count());
      co_await std::move(pause);
    }
  }

  std::shared_ptr<State> state_;
};

using DocumentStream = PollStream<std::optional<CloudMap>>;

class FirestoreRestClient {
public:
  static constexpr std::chrono::milliseconds kGetTimeout{15000};
  static constexpr std::chrono::milliseconds kQueryTimeout{20000};
  static constexpr int kPageSize = 300;
  // The largest answer read (a page of kPageSize documents fits many times over).
  static constexpr qint64 kMaxAnswerBytes = 8 * 1024 * 1024;

  FirestoreRestClient();  // unconfigured: every request fails
  struct State;

  // Where the store is; forgets nothing else (the client holds no documents).
  // Copies share the configuration; a request reads it when it starts.
  void configure(FirestoreConfig config);
  void reset();
  bool isConfigured() const;

  // "projects/<id>/databases/(default)/documents"
  QString documentsRoot() const;
  // documentsRoot() + "/" + path, unencoded (inside request bodies).
  QString documentName(const QString& path) const;
  // REST host + "/v1/" + documentsRoot()
  QString baseUrl() const;

  // Each request keeps a copy of the client, so it may outlive this one.
  // Decoded fields, or none when the store answers 404.
  QCoro::Task<std::optional<CloudMap>> get(QString path) const;
  // The same with the document's update time (for a later updateTime precondition).
  QCoro::Task<std::optional<RestDoc>> getDocument(QString path) const;
  QCoro::Task<void> set(QString path, CloudMap data, bool merge = false) const;
  QCoro::Task<void> update(QString path, CloudMap data, std::chrono::milliseconds timeout = kGetTimeout) const;
  // All or nothing.
  QCoro::Task<void> commit(std::vector<RestWrite> writes, std::chrono::milliseconds timeout) const;
  QCoro::Task<std::vector<RestDoc>> query(QString collectionPath, std::vector<RestFilter> where = {},
                                          std::optional<QString> orderBy = std::nullopt, bool descending = false,
                                          std::optional<int> limit = std::nullopt) const;
  // Every document of every page.
  QCoro::Task<std::vector<RestDoc>> list(QString collectionPath) const;
  // The ids among `ids` whose documents exist; no ids, no request.
  QCoro::Task<QSet<QString>> existingIds(QString collectionPath, QStringList ids) const;

  // Polls get(path), emitting only when the value's text differs from the
  // previous emission (a missing document once, as none).
  std::shared_ptr<DocumentStream> watch(QString path, std::chrono::milliseconds interval) const;
  template <class T>
  std::shared_ptr<PollStream<T>> poll(std::function<QCoro::Task<T>()> loader,
                                      std::chrono::milliseconds interval) const {
    return std::make_shared<PollStream<T>>(std::move(loader), interval, timeSource());
  }

  // Typed field values. encodeValue throws std::invalid_argument for a type
  // the store cannot hold.
  static nlohmann::ordered_json encodeValue(const CloudValue& value);
  static CloudValue decodeValue(const nlohmann::ordered_json& value);
  static CloudMap decodeFields(const nlohmann::ordered_json& fields);

  // Steps, reachable for the tests.
  nlohmann::ordered_json encodeWrite(const RestWrite& write) const;
  static void splitFields(const CloudMap& data, bool merge, const QStringList& parents, nlohmann::ordered_json& fields,
                          nlohmann::ordered_json& transforms, QStringList& mask);
  static QString joinFieldPath(const QStringList& segments);
  static nlohmann::ordered_json check(const HttpResponseData& response);
  QCoro::Task<HttpHeaderList> requestHeaders() const;

  TimeSource* timeSource() const;
  // The identity the configuration names (an empty one without configuration).
  RestAuthSession auth() const;
  // The configured network manager, else the identity's.
  QNetworkAccessManager* network() const;
  // The REST host without a trailing "/".
  QString endpoint() const;

private:
  std::shared_ptr<State> state_;
};
