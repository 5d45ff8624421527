#include "services/update/verified_download.h"

#include "base/config/install_config.h"
#include "base/io/atomic_file.h"
#include "base/platform/platform.h"
#include "base/time/time_source.h"
#include "services/update/http_fetch.h"

#include <QHostAddress>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <cerrno>
#include <coroutine>
#include <memory>
#include <utility>

const QString VerifiedDownload::kNoSecureConnection =
    QStringLiteral("No se pudo establecer una conexión segura para descargar. Revise la fecha y hora del equipo o el "
                   "antivirus/firewall.");
const QString VerifiedDownload::kTimedOut =
    QStringLiteral("La descarga tardó demasiado. Revisa tu conexión a internet.");
const QString VerifiedDownload::kOffline = QStringLiteral("Sin conexión a internet.");
const QString VerifiedDownload::kNotValid =
    QStringLiteral("El archivo descargado no es válido (la verificación de seguridad falló).");

const QString VerifiedDownload::kNotSecure =
    QStringLiteral("La dirección de la actualización no es segura (se requiere https). Avise a soporte técnico.");
const QString VerifiedDownload::kBodyTooLarge =
    QStringLiteral("La respuesta del servidor de actualizaciones es demasiado grande (más de 1 MB).");

const QString VerifiedDownload::kLargerThanAnnounced = QStringLiteral(
    "El servidor envió un archivo más grande de lo anunciado y se detuvo la descarga. Intente más tarde.");
const QString VerifiedDownload::kDiskFull =
    QStringLiteral("No se pudo guardar la descarga: el disco está lleno. Libere espacio e intente de nuevo.");
const QString VerifiedDownload::kBadAnswer =
    QStringLiteral("El servidor de descargas respondió algo que no es válido. Intente más tarde.");

QString VerifiedDownload::serverAnswered(int status) { return QStringLiteral("El servidor respondió %1.").arg(status); }

QString VerifiedDownload::interrupted(const QString& detail) {
  return QStringLiteral("Se interrumpió la descarga (") + detail +
         QStringLiteral("). Revise su conexión e intente de nuevo.");
}

QString VerifiedDownload::cannotSave(const QString& detail) {
  return QStringLiteral("No se pudo guardar el archivo en este equipo (") + detail +
         QStringLiteral("). Puede que el antivirus lo esté bloqueando.");
}

namespace {

const QString kBundledRootsAsset = QStringLiteral(":/assets/certs/cacert.pem");

constexpr qint64 kChunkBytes = 256 * 1024;
// A redirect chain longer than this is refused.
constexpr int kMaxRedirects = 5;

// One HTTP client: each exchange on its own connection, and for the
// extended client the TLS configuration with the extra roots.
class Client {
public:
  explicit Client(std::optional<QSslConfiguration> tls = std::nullopt) : tls_(std::move(tls)) {}

  std::unique_ptr<HttpFetch> get(const QUrl& url, std::function<void()> news) const {
    return std::make_unique<HttpFetch>(url, tls_, std::move(news));
  }

private:
  std::optional<QSslConfiguration> tls_;
};

// The system's roots plus every certificate of the file at `rootsPath`; none
// when the file cannot be read or holds no certificate.
std::optional<QSslConfiguration> extendedTls(const QString& rootsPath) {
  QFile file(rootsPath);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QList<QSslCertificate> extra = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
  if (extra.isEmpty()) return std::nullopt;
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  QList<QSslCertificate> roots = QSslConfiguration::systemCaCertificates();
  roots += extra;
  tls.setCaCertificates(roots);
  return tls;
}

// Suspends a coroutine until its exchange has news (headers, data, the end)
// or a time limit of the current TimeSource passes. The coroutine is resumed
// from the event loop, never inside one of the socket's own signals.
class ReplyWatch : public QObject {
public:
  explicit ReplyWatch(TimeSource& time) : time_(time) {}
  ~ReplyWatch() override { timer_.cancel(); }

  struct Awaiter {
    ReplyWatch* watch;
    qint64 ms;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { watch->suspend(handle, ms); }
    bool await_resume() const noexcept { return watch->timedOut_; }  // true: the time ran out
  };
  // co_await watch.next(ms) answers whether the time ran out.
  Awaiter next(qint64 ms) {
    timedOut_ = false;
    return Awaiter{this, ms};
  }

  void wake() {
    if (!waiter_ || wakePending_) return;
    wakePending_ = true;
    timer_.cancel();
    QMetaObject::invokeMethod(
        this,
        [this] {
          wakePending_ = false;
          if (auto handle = std::exchange(waiter_, {})) handle.resume();
        },
        Qt::QueuedConnection);
  }

private:
  void suspend(std::coroutine_handle<> handle, qint64 ms) {
    waiter_ = handle;
    timer_ = time_.singleShot(std::max<qint64>(ms, 0), this, [this] {
      timedOut_ = true;
      wake();
    });
  }

  TimeSource& time_;
  TimerHandle timer_;
  std::coroutine_handle<> waiter_;
  bool timedOut_ = false;
  bool wakePending_ = false;
};

void requireUsableUrl(const QUrl& url) {
  if (!url.isValid() || url.isRelative() || url.host().isEmpty())
    throw HttpTransportError(QNetworkReply::ProtocolUnknownError, QStringLiteral("dirección inválida"));
}

// Where a redirect answer points, when it is one; the next address must be as
// safe as the first (https, or the loopback http the first one was).
std::optional<QUrl> redirectTarget(const HttpFetch& fetch, const QUrl& from) {
  const int status = fetch.status();
  if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return std::nullopt;
  const QByteArray location = fetch.header("Location");
  if (location.isEmpty()) return std::nullopt;
  const QUrl next = from.resolved(QUrl::fromEncoded(location));
  const bool safe = next.scheme() == QLatin1String("https") ||
                    (next.scheme() == QLatin1String("http") && from.scheme() == QLatin1String("http") &&
                     VerifiedDownload::isLoopback(next));
  if (!next.isValid() || !safe)
    throw HttpTransportError(QNetworkReply::InsecureRedirectError, QStringLiteral("redirección no segura"));
  return next;
}

// A failed exchange, as get() reports it.
[[noreturn]] void throwTransportFailure(const HttpFetch& fetch) {
  if (fetch.failure() == HttpFetch::Failure::Tls) throw TlsHandshakeError(fetch.failureDetail());
  throw HttpTransportError(fetch.networkError(), fetch.failureDetail());
}

// A failed exchange, turned into what the download reports.
[[noreturn]] void throwDownloadFailure(const HttpFetch& fetch) {
  switch (fetch.failure()) {
    case HttpFetch::Failure::Tls:
      throw TlsHandshakeError(fetch.failureDetail());
    case HttpFetch::Failure::Unreachable:
      throw DownloadException(VerifiedDownload::kOffline);
    case HttpFetch::Failure::BadAnswer:
      throw DownloadException(VerifiedDownload::kBadAnswer);
    case HttpFetch::Failure::Closed:
    case HttpFetch::Failure::None:
      break;
  }
  throw DownloadException(VerifiedDownload::interrupted(fetch.failureDetail()));
}

QString osError(int code, const QString& fallback) {
  const QString text = code ? qt_error_string(code) : QString();
  return text.isEmpty() ? fallback : text;
}

// A write that failed, as the user reads it.
QString saveFailure(const FileWriteError& error) {
  switch (error.error()) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
      return VerifiedDownload::kDiskFull;
    default:
      break;
  }
  QString reason = error.reason();
  if (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
  return VerifiedDownload::cannotSave(reason);
}

[[noreturn]] void refuseLargeBody(HttpFetch& fetch) {
  fetch.abort();
  throw HttpTransportError(QNetworkReply::UnknownContentError, VerifiedDownload::kBodyTooLarge);
}

QCoro::Task<HttpResponseData> getOnce(const Client* client, QUrl url, qint64 limitMs) {
  requireUsableUrl(url);
  TimeSource& time = TimeSource::current();
  const qint64 deadline = time.monotonicMs() + limitMs;
  ReplyWatch watch(time);
  for (int hop = 0;; ++hop) {
    const std::unique_ptr<HttpFetch> fetch = client->get(url, [&watch] { watch.wake(); });
    // The body is taken out as it arrives and counted: a huge answer is
    // refused at the cap, with no more than the cap ever in memory.
    QByteArray body;
    bool redirected = false;
    while (!fetch->isFinished() || fetch->bytesAvailable() > 0) {
      if (fetch->headersArrived()) {
        if (hop < kMaxRedirects) {
          if (const std::optional<QUrl> next = redirectTarget(*fetch, url)) {
            url = *next;
            redirected = true;
            break;
          }
        }
        const std::optional<qint64> declared = fetch->contentLength();
        if (declared && *declared > VerifiedDownload::kMaxBodyBytes) refuseLargeBody(*fetch);
        while (fetch->bytesAvailable() > 0) {
          body += fetch->read(kChunkBytes);
          if (body.size() > VerifiedDownload::kMaxBodyBytes) refuseLargeBody(*fetch);
        }
      }
      if (fetch->isFinished()) continue;
      const qint64 left = deadline - time.monotonicMs();
      bool late = left <= 0;
      if (!late) late = co_await watch.next(left);
      if (late && !fetch->isFinished()) {
        fetch->abort();
        throw HttpTimeoutError(std::chrono::milliseconds(limitMs));
      }
    }
    if (redirected) continue;
    if (fetch->failure() != HttpFetch::Failure::None) throwTransportFailure(*fetch);
    HttpResponseData response;
    response.status = fetch->status();
    response.reason = fetch->reason();
    response.headers = fetch->headers();
    response.body = std::move(body);
    co_return response;
  }
}

// One download attempt with `client`: a fresh target, the headers within
// 30 s, then the body no longer than announced and never slower than the
// floor, written and hashed as it arrives beside the target, which is made
// only once the digest matches. Whatever fails, nothing is left behind.
QCoro::Task<QString> attempt(const Client* client, QString file, std::optional<qint64> expectedSize,
                             VerifiedDownload::Progress progress, QString expectedSha256, QUrl url) {
  requireUsableUrl(url);
  const QFileInfo target(file);
  if (target.exists() || target.isSymLink()) {
    QFile old(file);
    if (!old.remove()) throw DownloadException(VerifiedDownload::cannotSave(old.errorString()));
  }
  errno = 0;
  if (!QDir().mkpath(target.absolutePath())) {
    throw DownloadException(VerifiedDownload::cannotSave(
        osError(errno, QStringLiteral("no se pudo crear la carpeta ") + target.absolutePath())));
  }

  TimeSource& time = TimeSource::current();
  ReplyWatch watch(time);
  std::unique_ptr<HttpFetch> fetch;
  for (int hop = 0;; ++hop) {
    fetch = client->get(url, [&watch] { watch.wake(); });
    const qint64 deadline = time.monotonicMs() + VerifiedDownload::kHeadersLimitMs;
    while (!fetch->headersArrived() && !fetch->isFinished()) {
      const bool late = co_await watch.next(deadline - time.monotonicMs());
      if (late && !fetch->headersArrived() && !fetch->isFinished()) {
        fetch->abort();
        throw DownloadException(VerifiedDownload::kTimedOut);
      }
    }
    if (!fetch->headersArrived()) throwDownloadFailure(*fetch);
    if (hop >= kMaxRedirects) break;
    std::optional<QUrl> next;
    try {
      next = redirectTarget(*fetch, url);
    } catch (const HttpTransportError&) {
      throw DownloadException(VerifiedDownload::kNotSecure);
    }
    if (!next) break;
    url = *next;
  }
  const int status = fetch->status();
  if (status != 200) {
    fetch->abort();
    throw DownloadException(VerifiedDownload::serverAnswered(status));
  }
  // What the manifest announced bounds the body; a server that declares more
  // is refused before a byte is written.
  const std::optional<qint64> declared = fetch->contentLength();
  const std::optional<qint64> limit = expectedSize ? expectedSize : declared;
  if (declared && limit && *declared > *limit) {
    fetch->abort();
    throw DownloadException(VerifiedDownload::kLargerThanAnnounced);
  }
  const std::optional<qint64> total = declared ? declared : expectedSize;

  try {
    AtomicFile out(file);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    qint64 received = 0;
    // A stall: less than kStallBytes within kChunkLimitMs. A body that drips
    // resets no limit with each byte.
    qint64 markMs = time.monotonicMs();
    qint64 markBytes = 0;
    for (;;) {
      while (fetch->bytesAvailable() > 0) {
        const QByteArray chunk = fetch->read(kChunkBytes);
        if (limit && received + chunk.size() > *limit) {
          fetch->abort();
          throw DownloadException(VerifiedDownload::kLargerThanAnnounced);
        }
        out.write(chunk);
        digest.addData(chunk);
        received += chunk.size();
        if (progress) progress(received, total);
      }
      if (fetch->isFinished()) {
        if (fetch->bytesAvailable() > 0) continue;
        break;
      }
      if (received - markBytes >= VerifiedDownload::kStallBytes) {
        markMs = time.monotonicMs();
        markBytes = received;
      }
      const qint64 left = markMs + VerifiedDownload::kChunkLimitMs - time.monotonicMs();
      bool late = left <= 0;
      if (!late) late = co_await watch.next(left);
      if (late && fetch->bytesAvailable() == 0 && !fetch->isFinished() &&
          received - markBytes < VerifiedDownload::kStallBytes) {
        fetch->abort();
        throw DownloadException(VerifiedDownload::kTimedOut);
      }
    }
    if (fetch->failure() != HttpFetch::Failure::None) throwDownloadFailure(*fetch);
    // A connection closed early can still end the body; a declared length
    // that was not reached is the same cut.
    if (declared && received < *declared)
      throw DownloadException(
          VerifiedDownload::interrupted(QStringLiteral("se recibieron %1 de %2 bytes").arg(received).arg(*declared)));

    const bool digestMatches = QString::fromLatin1(digest.result().toHex()) == expectedSha256;
    const bool sizeMatches = !expectedSize || *expectedSize == received;
    if (!digestMatches || !sizeMatches) throw DownloadException(VerifiedDownload::kNotValid);
    out.commit();
  } catch (const FileWriteError& error) {
    fetch->abort();
    throw DownloadException(saveFailure(error));
  }
  co_return file;
}

}  // namespace

QString VerifiedDownload::bundledRootsPath() { return kBundledRootsAsset; }

bool VerifiedDownload::isSha256Hex(const QString& text) {
  if (text.size() != 64) return false;
  for (const QChar c : text) {
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (!hex) return false;
  }
  return true;
}

bool VerifiedDownload::isLoopback(const QUrl& url) {
  const QString host = url.host();
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

QCoro::Task<bool> VerifiedDownload::isAllowed(QUrl url) {
  if (url.scheme() == QLatin1String("https")) co_return true;
  if (url.scheme() != QLatin1String("http") || !isLoopback(url)) co_return false;
  // Plain http only to this machine, and only when the installation says so
  // (the fake server of tests and manual runs): nothing a server sends counts.
  try {
    QCoro::Task<InstallConfig> loading = InstallConfig::load(Platform::messenger());
    const InstallConfig config = co_await std::move(loading);
    co_return config.allowHttpLoopbackUpdates;
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<HttpResponseData> VerifiedDownload::get(QUrl url, qint64 limitMs, QString rootsPath) {
  QCoro::Task<bool> checking = isAllowed(url);
  if (!co_await std::move(checking)) throw HttpTransportError(QNetworkReply::ProtocolUnknownError, kNotSecure);
  std::exception_ptr handshake;
  {
    Client plain;
    try {
      QCoro::Task<HttpResponseData> first = getOnce(&plain, url, limitMs);
      HttpResponseData response = co_await std::move(first);
      co_return response;
    } catch (const TlsHandshakeError&) {
      handshake = std::current_exception();
    }
  }
  std::optional<QSslConfiguration> tls = extendedTls(rootsPath);
  if (!tls) std::rethrow_exception(handshake);
  Client extended(std::move(tls));
  QCoro::Task<HttpResponseData> second = getOnce(&extended, url, limitMs);
  HttpResponseData response = co_await std::move(second);
  co_return response;
}

QCoro::Task<QString> VerifiedDownload::download(QString file, std::optional<qint64> expectedSize, Progress progress,
                                                QString expectedSha256, QUrl url, QString rootsPath) {
  // Without a digest to compare, nothing is fetched: an unchecked installer is never produced.
  if (!isSha256Hex(expectedSha256)) throw DownloadException(kNotValid);
  QCoro::Task<bool> checking = isAllowed(url);
  if (!co_await std::move(checking)) throw DownloadException(kNotSecure);
  const QString expected = expectedSha256.toLower();
  {
    Client plain;
    try {
      QCoro::Task<QString> first = attempt(&plain, file, expectedSize, progress, expected, url);
      QString done = co_await std::move(first);
      co_return done;
    } catch (const TlsHandshakeError&) {
      // retried below with the bundled roots
    }
  }
  std::optional<QSslConfiguration> tls = extendedTls(rootsPath);
  if (!tls) throw DownloadException(kNoSecureConnection);
  Client extended(std::move(tls));
  try {
    QCoro::Task<QString> second = attempt(&extended, file, expectedSize, progress, expected, url);
    QString done = co_await std::move(second);
    co_return done;
  } catch (const TlsHandshakeError&) {
    throw DownloadException(kNoSecureConnection);
  }
}
