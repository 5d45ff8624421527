#pragma once
// One HTTP/1.1 GET over a socket of its own, for answers from outside hosts
// (the update manifest, the installer). The status line and the headers are
// read here under a size cap: QNetworkAccessManager reads them without any
// bound on its own thread, and an endless header keeps that thread busy for
// good, so deleting the manager (which waits for it) froze the window. The
// body is handed on as it arrives, with no more than a bounded buffer held
// (the socket's own read buffer is bounded too, so a reader that stops
// reading stops the sender). Time limits are the caller's.
//
//   HttpFetch fetch(url, tls, [&] { watch.wake(); });
//   ... fetch.headersArrived(), fetch.read(chunk), fetch.isFinished() ...
//
// Runs on the thread that made it; `news` runs (inside the socket's signals)
// whenever the headers, body bytes, the end or a failure arrive.

#include "services/cloud/http_transport.h"

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

class HttpFetch {
public:
  // The status line and every header line together, and the header lines.
  static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
  static constexpr int kMaxHeaderFields = 100;
  // Body bytes decoded and not yet read, and the socket's read buffer.
  static constexpr qint64 kBufferBytes = 256 * 1024;

  enum class Failure {
    None,
    Tls,          // the secure connection could not be established
    Unreachable,  // no connection: refused, unknown host, no route
    Closed,       // the connection ended before the answer was complete
    BadAnswer,    // headers over the cap, or not HTTP
  };

  // Connects at once. `tls` for https (none: the system's roots).
  HttpFetch(const QUrl& url, std::optional<QSslConfiguration> tls, std::function<void()> news);
  ~HttpFetch();
  HttpFetch(const HttpFetch&) = delete;
  HttpFetch& operator=(const HttpFetch&) = delete;

  bool headersArrived() const { return headersDone_; }
  int status() const { return status_; }
  const QByteArray& reason() const { return reason_; }
  const HttpHeaderList& headers() const { return headers_; }
  QByteArray header(const QByteArray& name) const;  // case-insensitive; the last one; empty when absent
  std::optional<qint64> contentLength() const { return contentLength_; }

  // Body bytes ready to read; read() takes up to `max` of them.
  qint64 bytesAvailable() const { return body_.size(); }
  QByteArray read(qint64 max);

  // The whole body arrived, or the exchange failed (bytes read before a
  // failure stay readable).
  bool isFinished() const { return finished_; }
  Failure failure() const { return failure_; }
  // A Spanish description of the failure, for the user's message.
  const QString& failureDetail() const { return detail_; }
  // The socket's own error code, for the log.
  QNetworkReply::NetworkError networkError() const { return networkError_; }

  // Closes the connection; the exchange ends as Closed unless it had ended.
  void abort();

private:
  void sendRequest();
  void pump();
  bool readHead();
  bool parseHeadLine(const QByteArray& line);
  bool endOfHead();
  bool decodeBody();
  bool decodeChunked();
  qint64 takeFromSocket(qint64 room);
  void onSocketError(int error);
  void onClosed();
  void finish(Failure failure, QString detail = {}, QNetworkReply::NetworkError code = QNetworkReply::NoError);

  QUrl url_;
  std::function<void()> news_;
  QTcpSocket* socket_ = nullptr;
  bool tls_ = false;
  bool connected_ = false;

  QByteArray pending_;  // raw bytes from the socket not yet parsed
  qsizetype headBytes_ = 0;
  bool statusRead_ = false;
  bool headersDone_ = false;
  int status_ = 0;
  QByteArray reason_;
  HttpHeaderList headers_;
  std::optional<qint64> contentLength_;

  enum class Framing { Length, Chunked, UntilClose, None };
  Framing framing_ = Framing::None;
  qint64 left_ = 0;  // of the declared length, or of the current chunk
  enum class ChunkStep { Size, Data, DataEnd, Trailer };
  ChunkStep chunkStep_ = ChunkStep::Size;
  qsizetype trailerBytes_ = 0;

  QByteArray body_;
  bool closed_ = false;
  bool finished_ = false;
  Failure failure_ = Failure::None;
  QString detail_;
  QNetworkReply::NetworkError networkError_ = QNetworkReply::NoError;
};
