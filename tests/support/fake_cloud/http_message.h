#pragma once
// Requests and answers as the fake cloud server sees them.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace fake_cloud {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
  QByteArray method;
  QByteArray target;   // as sent: path and query, still percent-encoded
  QByteArray rawPath;  // percent-encoded path
  QString path;        // decoded path; routes match on it
  QByteArray rawQuery;
  QList<QPair<QString, QString>> query;  // decoded, in order
  HeaderList headers;                    // in order, names as sent
  QByteArray body;
  std::optional<nlohmann::ordered_json> json;  // set when the body parses as JSON

  QByteArray header(const QByteArray& name) const;  // case-insensitive; empty when absent
  bool hasHeader(const QByteArray& name) const;
  QString queryValue(const QString& key) const;  // first value; empty when absent
  bool hasQuery(const QString& key) const;
  // Path split at "/" first, then each segment decoded, so "%2F" stays inside a segment.
  QStringList pathSegments() const;
};

// A body written piece by piece as the client takes it: large downloads
// that are never held whole, and bodies that stall or break off.
struct StreamedBody {
  qint64 size = 0;
  // The bytes [offset, offset + length) of the body.
  std::function<QByteArray(qint64 offset, qint64 length)> bytesAt;
  bool declareLength = true;  // without Content-Length the body ends with the connection
  qint64 stallAfter = -1;     // stop sending after this many bytes; the connection stays open
  qint64 dropAfter = -1;      // close the connection after this many bytes
  int dripEveryMs = 0;        // > 0: one byte per interval, on TimeSource::current()
};

struct HttpResponse {
  int status = 200;
  QByteArray reason;  // empty: the standard phrase
  HeaderList headers;
  QByteArray body;
  std::shared_ptr<const StreamedBody> streamed;  // when set, sent instead of `body`

  static HttpResponse json(const nlohmann::ordered_json& value, int status = 200);
  static HttpResponse text(QByteArray body, int status = 200, QByteArray contentType = "text/plain; charset=utf-8");
  static HttpResponse bytes(QByteArray body, QByteArray contentType = "application/octet-stream");
  static HttpResponse html(QByteArray body, int status);
  static HttpResponse notFound();
  static HttpResponse stream(StreamedBody body, QByteArray contentType = "application/octet-stream");

  // Callable-function protocol: {"result": …} / {"error": {"status", "message"}}.
  static HttpResponse callableResult(const nlohmann::ordered_json& result);
  // `httpStatus` 0 takes the status the functions runtime uses for that error code.
  static HttpResponse callableError(const QString& status, const QString& message, int httpStatus = 0);

  HttpResponse& withHeader(QByteArray name, QByteArray value);
  QByteArray header(const QByteArray& name) const;
};

// HTTP status that callable functions answer for an error code ("INTERNAL" → 500).
int callableErrorHttpStatus(const QString& status);
QByteArray standardReasonPhrase(int status);

// Parses one request out of a connection's bytes.
class HttpRequestParser {
public:
  enum class State { NeedMore, Complete, Failed };

  static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
  static constexpr qsizetype kMaxBodyBytes = 64 * 1024 * 1024;

  State feed(const QByteArray& bytes);
  State state() const { return state_; }
  const HttpRequest& request() const { return request_; }
  // For a failed parse: the status to answer (400, 413, 431, 501).
  int failureStatus() const { return failureStatus_; }
  const QByteArray& failureReason() const { return failureReason_; }

private:
  State fail(int status, QByteArray reason);
  State parseHead(qsizetype headEnd);

  State state_ = State::NeedMore;
  QByteArray buffer_;
  bool headParsed_ = false;
  qsizetype bodyStart_ = 0;
  qsizetype contentLength_ = 0;
  HttpRequest request_;
  int failureStatus_ = 0;
  QByteArray failureReason_;
};

}  // namespace fake_cloud
