#pragma once
// One HTTP exchange over QNetworkAccessManager with a limit on the whole
// exchange. Any answer with a status is a result; only a missing answer
// (no connection, dropped connection, time limit) is an error.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <stdexcept>

class QNetworkAccessManager;
class TimeSource;

using HttpHeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequestData {
  QByteArray method = "GET";
  QUrl url;
  HttpHeaderList headers;
  QByteArray body;
  // The answer's body is read up to this size; a longer one is cut off
  // unbuffered and refused (HttpAnswerRefusedError).
  qint64 maxAnswerBytes = 1024 * 1024;
  // A successful answer that does not declare JSON as its content type
  // (another type, or none) is refused.
  bool expectJson = false;
};

struct HttpResponseData {
  int status = 0;
  QByteArray reason;
  HttpHeaderList headers;
  QByteArray body;

  // Case-insensitive; empty when absent.
  QByteArray header(const QByteArray& name) const;
  // The Content-Type says JSON ("application/json", "…+json"); a missing one does not.
  bool declaresJson() const;
};

// The time limit passed before the answer was complete; the request was aborted.
class HttpTimeoutError : public std::runtime_error {
public:
  explicit HttpTimeoutError(std::chrono::milliseconds limit);
  std::chrono::milliseconds limit() const { return limit_; }

private:
  std::chrono::milliseconds limit_;
};

// No complete answer: refused or dropped connection, unknown host, bad URL.
class HttpTransportError : public std::runtime_error {
public:
  HttpTransportError(QNetworkReply::NetworkError code, const QString& detail);
  QNetworkReply::NetworkError code() const { return code_; }

private:
  QNetworkReply::NetworkError code_;
};

// An answer that arrived but is not read: larger than the call's limit, or not
// JSON where JSON is expected. Its code is QNetworkReply::UnknownContentError.
class HttpAnswerRefusedError : public HttpTransportError {
public:
  static const QString kTooLarge;  // "La respuesta del servidor es demasiado grande."
  static const QString kNotJson;   // "La respuesta del servidor no tiene el formato esperado."
  HttpAnswerRefusedError(const QString& reason, const QString& detail);
  const QString& reason() const { return reason_; }

private:
  QString reason_;
};

// `network` must outlive the exchange. The limit runs on `time` (none:
// the wall clock, TimeSource::system()). Throws HttpTimeoutError or
// HttpTransportError (HttpAnswerRefusedError for an answer it will not read).
QCoro::Task<HttpResponseData> sendHttpRequest(QNetworkAccessManager* network, HttpRequestData request,
                                              std::chrono::milliseconds timeout, TimeSource* time = nullptr);

// A network manager made on first use, on the thread that asks (the UI
// thread), for the cloud clients of one owner. It goes with its holder, or with
// the application object when that goes first.
class OwnedNetworkManager {
public:
  OwnedNetworkManager() = default;
  ~OwnedNetworkManager();
  OwnedNetworkManager(const OwnedNetworkManager&) = delete;
  OwnedNetworkManager& operator=(const OwnedNetworkManager&) = delete;

  QNetworkAccessManager* get();

private:
  QPointer<QNetworkAccessManager> manager_;
};

// The answer of a finished reply. Throws HttpTransportError when no answer
// with a status arrived. `body` is what was read while it arrived.
HttpResponseData takeHttpResponse(QNetworkReply* reply, QByteArray body);
