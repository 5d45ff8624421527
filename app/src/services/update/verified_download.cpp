#include "services/update/verified_download.h"

#include "base/config/install_config.h"
#include "base/platform/platform.h"
#include "base/time/time_source.h"

#include <QHostAddress>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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

// Unread bytes the access manager may hold before it stops reading the
// socket: the download's memory stays flat whatever the file's size.
constexpr qint64 kReadBufferBytes = 1 << 20;
constexpr qint64 kChunkBytes = 256 * 1024;

// Replies and access managers are deleted on the next turn of the event loop:
// a coroutine may finish inside one of their signals.
struct LaterDeleter {
  void operator()(QObject* object) const { object->deleteLater(); }
};

// One HTTP client: its own access manager, closed with it, and for the
// extended client the TLS configuration with the extra roots.
class Client {
public:
  explicit Client(std::optional<QSslConfiguration> tls = std::nullopt)
      : network_(new QNetworkAccessManager), tls_(std::move(tls)) {}

  std::unique_ptr<QNetworkReply, LaterDeleter> get(const QUrl& url) const {
    QNetworkRequest request(url);
    if (tls_) request.setSslConfiguration(*tls_);
    return std::unique_ptr<QNetworkReply, LaterDeleter>(network_->get(request));
  }

private:
  std::unique_ptr<QNetworkAccessManager, LaterDeleter> network_;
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

// Suspends a coroutine until its reply has news (headers, data, the end) or
// a time limit of the current TimeSource passes. The coroutine is resumed
// from the event loop, never inside one of the reply's own signals.
class ReplyWatch : public QObject {
public:
  ReplyWatch(QNetworkReply* reply, TimeSource& time) : time_(time) {
    connect(reply, &QNetworkReply::readyRead, this, &ReplyWatch::wake);
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyWatch::wake);
    connect(reply, &QNetworkReply::finished, this, &ReplyWatch::wake);
  }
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

private:
  void suspend(std::coroutine_handle<> handle, qint64 ms) {
    waiter_ = handle;
    timer_ = time_.singleShot(std::max<qint64>(ms, 0), this, [this] {
      timedOut_ = true;
      wake();
    });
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

  TimeSource& time_;
  TimerHandle timer_;
  std::coroutine_handle<> waiter_;
  bool timedOut_ = false;
  bool wakePending_ = false;
};

bool headersArrived(const QNetworkReply* reply) {
  return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

void requireUsableUrl(const QUrl& url) {
  if (!url.isValid() || url.isRelative())
    throw HttpTransportError(QNetworkReply::ProtocolUnknownError, QStringLiteral("dirección inválida"));
}

// A failure of the reply itself, turned into what the download reports.
[[noreturn]] void throwDownloadFailure(const QNetworkReply* reply) {
  switch (reply->error()) {
    case QNetworkReply::SslHandshakeFailedError:
      throw TlsHandshakeError(reply->errorString());
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
      throw DownloadException(VerifiedDownload::kTimedOut);
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
      throw DownloadException(VerifiedDownload::kOffline);
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::ProxyConnectionClosedError:
      throw DownloadException(VerifiedDownload::interrupted(reply->errorString()));
    default:
      throw HttpTransportError(reply->error(), reply->errorString());
  }
}

QString osError(int code, const QString& fallback) {
  const QString text = code ? qt_error_string(code) : QString();
  return text.isEmpty() ? fallback : text;
}

[[noreturn]] void refuseLargeBody(QNetworkReply* raw) {
  raw->abort();
  throw HttpTransportError(QNetworkReply::UnknownContentError, VerifiedDownload::kBodyTooLarge);
}

QCoro::Task<HttpResponseData> getOnce(const Client* client, QUrl url, qint64 limitMs) {
  requireUsableUrl(url);
  TimeSource& time = TimeSource::current();
  const qint64 deadline = time.monotonicMs() + limitMs;
  const auto reply = client->get(url);
  QNetworkReply* raw = reply.get();
  // The body is taken out as it arrives and counted: a huge answer is refused
  // at the cap, with no more than the cap (and the manager's bounded read
  // buffer) ever in memory.
  raw->setReadBufferSize(kChunkBytes);
  QByteArray body;
  const auto drain = [&]() {
    while (raw->bytesAvailable() > 0) {
      body += raw->read(kChunkBytes);
      if (body.size() > VerifiedDownload::kMaxBodyBytes) refuseLargeBody(raw);
    }
  };
  ReplyWatch watch(raw, time);
  while (!raw->isFinished()) {
    const QVariant declared = raw->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && declared.toLongLong() > VerifiedDownload::kMaxBodyBytes) refuseLargeBody(raw);
    drain();
    const qint64 left = deadline - time.monotonicMs();
    bool late = left <= 0;
    if (!late) late = co_await watch.next(left);
    if (late && !raw->isFinished()) {
      raw->abort();
      throw HttpTimeoutError(std::chrono::milliseconds(limitMs));
    }
  }
  if (raw->error() == QNetworkReply::SslHandshakeFailedError) throw TlsHandshakeError(raw->errorString());
  drain();
  HttpResponseData response = takeHttpResponse(raw, std::move(body));
  co_return response;
}

// One download attempt with `client`: a fresh target, the headers within
// 30 s, then each chunk within 60 s of the last, written and hashed at once.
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
  const auto reply = client->get(url);
  QNetworkReply* raw = reply.get();
  raw->setReadBufferSize(kReadBufferBytes);
  ReplyWatch watch(raw, time);
  while (!headersArrived(raw) && !raw->isFinished()) {
    const bool late = co_await watch.next(VerifiedDownload::kHeadersLimitMs);
    if (late && !headersArrived(raw) && !raw->isFinished()) {
      raw->abort();
      throw DownloadException(VerifiedDownload::kTimedOut);
    }
  }
  if (!headersArrived(raw)) throwDownloadFailure(raw);
  const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status != 200) {
    raw->abort();
    throw DownloadException(VerifiedDownload::serverAnswered(status));
  }
  const QVariant declared = raw->header(QNetworkRequest::ContentLengthHeader);
  const std::optional<qint64> total = declared.isValid() ? std::optional<qint64>(declared.toLongLong()) : expectedSize;

  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    raw->abort();
    throw DownloadException(VerifiedDownload::cannotSave(out.errorString()));
  }
  QCryptographicHash digest(QCryptographicHash::Sha256);
  qint64 received = 0;
  for (;;) {
    while (raw->bytesAvailable() > 0) {
      const QByteArray chunk = raw->read(kChunkBytes);
      if (chunk.isEmpty()) break;
      if (out.write(chunk) != chunk.size()) {
        raw->abort();
        throw DownloadException(VerifiedDownload::cannotSave(out.errorString()));
      }
      digest.addData(chunk);
      received += chunk.size();
      if (progress) progress(received, total);
    }
    if (raw->isFinished()) {
      if (raw->bytesAvailable() > 0) continue;
      break;
    }
    const bool late = co_await watch.next(VerifiedDownload::kChunkLimitMs);
    if (late && raw->bytesAvailable() == 0 && !raw->isFinished()) {
      raw->abort();
      throw DownloadException(VerifiedDownload::kTimedOut);
    }
  }
  if (raw->error() != QNetworkReply::NoError) throwDownloadFailure(raw);  // the partial file stays
  // A connection closed early can still end without an error from the
  // transport; a declared length that was not reached is the same cut.
  if (declared.isValid() && received < declared.toLongLong())
    throw DownloadException(VerifiedDownload::interrupted(
        QStringLiteral("se recibieron %1 de %2 bytes").arg(received).arg(declared.toLongLong())));
  if (!out.flush()) throw DownloadException(VerifiedDownload::cannotSave(out.errorString()));
  out.close();

  const bool digestMatches = QString::fromLatin1(digest.result().toHex()) == expectedSha256;
  const bool sizeMatches = !expectedSize || *expectedSize == received;
  if (!digestMatches || !sizeMatches) {
    QFile::remove(file);
    throw DownloadException(VerifiedDownload::kNotValid);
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
