#pragma once
// The program's HTTPS download service: a GET with a limit on the whole
// exchange, and a file download that writes and hashes each chunk as it
// arrives (neither the file nor the digest input is ever held whole). Every
// answer is bounded while it arrives: its headers (HttpFetch), its body (the
// cap of get(), the announced size of a download) and its pace. Both
// retry once, after a failed TLS handshake, with a client that trusts the
// system's roots plus every certificate of the bundled "assets/certs/cacert.pem"
// (machines whose root store lacks the host's issuer).
//
//   HttpResponseData r = co_await VerifiedDownload::get(manifestUrl, 6000);
//   QString file = co_await VerifiedDownload::download(target, size, progress, sha256, url);
//
// Time limits run on TimeSource::current(), so tests drive them with a virtual
// clock. Everything runs on the UI thread.

#include "services/cloud/http_transport.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <stdexcept>

// A download failure with a message for the user.
class DownloadException : public std::runtime_error {
public:
  explicit DownloadException(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

private:
  QString message_;
};

// The secure connection could not be established (untrusted certificate,
// protocol mismatch).
class TlsHandshakeError : public HttpTransportError {
public:
  explicit TlsHandshakeError(const QString& detail)
      : HttpTransportError(QNetworkReply::SslHandshakeFailedError, detail) {}
};

class VerifiedDownload {
public:
  // Bytes received so far and the expected total (none when unknown).
  using Progress = std::function<void(qint64 received, std::optional<qint64> total)>;

  static constexpr qint64 kHeadersLimitMs = 30'000;  // from the request to the response headers
  static constexpr qint64 kChunkLimitMs = 60'000;    // for each kStallBytes of the body
  // A download slower than this per kChunkLimitMs has stalled (a drip of a
  // byte now and then included).
  static constexpr qint64 kStallBytes = 64 * 1024;
  // A manifest is a few KB: get() refuses a longer answer while reading it.
  static constexpr qint64 kMaxBodyBytes = 1024 * 1024;

  // Messages of DownloadException.
  static const QString kNoSecureConnection;           // no handshake succeeded, also with the bundled roots
  static const QString kTimedOut;                     // headers or a chunk came too late
  static const QString kOffline;                      // no route, refused, name not resolved
  static const QString kNotValid;                     // digest missing or wrong, size wrong
  static const QString kNotSecure;                    // the address is not https
  static const QString kBodyTooLarge;                 // get(): the answer passed kMaxBodyBytes
  static const QString kLargerThanAnnounced;          // the body passed the expected or declared size
  static const QString kDiskFull;                     // the disk filled up while writing
  static const QString kBadAnswer;                    // headers over the cap, or not HTTP
  static QString serverAnswered(int status);          // "El servidor respondió 404."
  static QString interrupted(const QString& detail);  // the connection closed mid-body
  static QString cannotSave(const QString& detail);   // the file or its folder failed

  // GET `url`; the whole exchange, body included, must end within `limitMs`.
  // Any status is an answer. Throws HttpTimeoutError, TlsHandshakeError (also
  // after the retry, or when the bundled roots cannot be read) or
  // HttpTransportError (also, before any request, for an address that is not
  // allowed, and for a body over kMaxBodyBytes, read no further).
  // `rootsPath` is the PEM file of extra roots for the retry.
  static QCoro::Task<HttpResponseData> get(QUrl url, qint64 limitMs, QString rootsPath = bundledRootsPath());

  // Downloads `url` into `file` (replaced; its folder is created), reporting
  // progress after each chunk, and answers `file` once the SHA-256 of the
  // bytes equals `expectedSha256` (64 hexadecimal digits, any case) and, when
  // `expectedSize` is given, the byte count equals it. Without such a digest
  // nothing is requested, nor for an address isAllowed() refuses. The bytes
  // go to a temporary file beside `file`, renamed to it only when they match:
  // after any failure neither is left. A body longer than `expectedSize` (or
  // than its declared length) is refused as it arrives. Throws
  // DownloadException with one of the messages above; other failures pass on.
  // `rootsPath` as for get().
  static QCoro::Task<QString> download(QString file, std::optional<qint64> expectedSize, Progress progress,
                                       QString expectedSha256, QUrl url, QString rootsPath = bundledRootsPath());

  // https, or http to this machine when the installation config turns on
  // "allowHttpLoopbackUpdates" (tests, tools/fake-cloud).
  static QCoro::Task<bool> isAllowed(QUrl url);
  static bool isLoopback(const QUrl& url);

  // Exactly 64 hexadecimal digits, any case.
  static bool isSha256Hex(const QString& text);

  // The bundled PEM file of extra trusted roots.
  static QString bundledRootsPath();
};
