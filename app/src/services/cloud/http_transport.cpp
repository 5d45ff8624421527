#include "services/cloud/http_transport.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <coroutine>
#include <cstring>
#include <memory>

#include "base/time/time_source.h"

QByteArray HttpResponseData::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

bool HttpResponseData::declaresJson() const {
  const QByteArray type = header("Content-Type").trimmed().toLower();
  const qsizetype parameters = type.indexOf(';');
  const QByteArray mediaType = (parameters < 0 ? type : type.left(parameters)).trimmed();
  return mediaType == "application/json" || (mediaType.endsWith("+json") && mediaType.contains('/'));
}

HttpTimeoutError::HttpTimeoutError(std::chrono::milliseconds limit)
    : std::runtime_error("Tiempo de espera agotado (" + std::to_string(limit.count()) + " ms)"), limit_(limit) {}

HttpTransportError::HttpTransportError(QNetworkReply::NetworkError code, const QString& detail)
    : std::runtime_error("Error de red: " + detail.toStdString()), code_(code) {}

const QString HttpAnswerRefusedError::kTooLarge = QStringLiteral("La respuesta del servidor es demasiado grande.");
const QString HttpAnswerRefusedError::kNotJson =
    QStringLiteral("La respuesta del servidor no tiene el formato esperado.");

HttpAnswerRefusedError::HttpAnswerRefusedError(const QString& reason, const QString& detail)
    : HttpTransportError(QNetworkReply::UnknownContentError, reason + QStringLiteral(" (") + detail + QLatin1Char(')')),
      reason_(reason) {}

namespace {

// A request body that can be read once. QNetworkAccessManager silently sends a
// request again when the connection closes before any answer; for a POST whose
// effect may already have happened (an increment, an e-mail) that would apply it
// twice. With a body it cannot rewind, the resend fails as a transport error.
class OneShotBody : public QIODevice {
public:
  OneShotBody(QByteArray data, QObject* parent) : QIODevice(parent), data_(std::move(data)) {
    open(QIODevice::ReadOnly);
  }
  bool isSequential() const override { return true; }
  bool reset() override { return false; }
  qint64 bytesAvailable() const override { return (data_.size() - offset_) + QIODevice::bytesAvailable(); }
  bool atEnd() const override { return offset_ >= data_.size() && QIODevice::bytesAvailable() == 0; }

protected:
  qint64 readData(char* out, qint64 max) override {
    const qint64 count = std::min<qint64>(max, data_.size() - offset_);
    if (count <= 0) return -1;
    std::memcpy(out, data_.constData() + offset_, static_cast<size_t>(count));
    offset_ += count;
    return count;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  QByteArray data_;
  qint64 offset_ = 0;
};

bool isIdempotent(const QByteArray& method) {
  return method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE" || method == "OPTIONS";
}

struct ReplyDeleter {
  void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

QNetworkReply* startRequest(QNetworkAccessManager* network, const HttpRequestData& data) {
  QNetworkRequest request(data.url);
  for (const auto& [name, value] : data.headers) request.setRawHeader(name, value);
  const QByteArray method = data.method.toUpper();
  if (!isIdempotent(method)) {
    request.setHeader(QNetworkRequest::ContentLengthHeader, data.body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* body = new OneShotBody(data.body, nullptr);
    QNetworkReply* reply = network->sendCustomRequest(request, method, body);
    body->setParent(reply);
    return reply;
  }
  if (method == "GET") return network->get(request);
  if (method == "PUT") return network->put(request, data.body);
  if (method == "DELETE" && data.body.isEmpty()) return network->deleteResource(request);
  return network->sendCustomRequest(request, method, data.body);
}

// Waits for the reply's end. The waiting coroutine is woken once, on the next
// event-loop turn after "finished": abort() emits "finished" from inside its
// caller (the time limit), and an aborted reply may still deliver queued
// network events that emit it again; a coroutine woken inside that emission,
// or woken twice, ran on after its frame was gone.
struct ReplyFinished {
  QNetworkReply* reply;
  bool await_ready() const noexcept { return reply->isFinished(); }
  void await_suspend(std::coroutine_handle<> waiting) {
    auto link = std::make_shared<QMetaObject::Connection>();
    *link = QObject::connect(reply, &QNetworkReply::finished, reply, [link, waiting, reply = reply] {
      QObject::disconnect(*link);
      // Queued on the reply: a reply deleted first (the call dropped) wakes nothing.
      QMetaObject::invokeMethod(
          reply, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    });
  }
  void await_resume() const noexcept {}
};

// Network-layer failures (connection, proxy, our own abort) carry codes below 200;
// codes from 200 up describe an HTTP answer that did arrive.
bool isNetworkLayerError(QNetworkReply::NetworkError code) {
  return code != QNetworkReply::NoError && static_cast<int>(code) < 200;
}

}  // namespace

QCoro::Task<HttpResponseData> sendHttpRequest(QNetworkAccessManager* network, HttpRequestData request,
                                              std::chrono::milliseconds timeout, TimeSource* time) {
  if (!request.url.isValid() || request.url.isRelative()) {
    throw HttpTransportError(QNetworkReply::ProtocolUnknownError, QStringLiteral("dirección inválida"));
  }
  std::unique_ptr<QNetworkReply, ReplyDeleter> reply(startRequest(network, request));

  auto timedOut = std::make_shared<bool>(false);
  QNetworkReply* raw = reply.get();
  // The body is taken as it arrives, so that nothing beyond the limit is ever
  // held: an answer declared or grown larger is cut off there.
  struct Reading {
    QByteArray body;
    bool tooLarge = false;
  };
  auto reading = std::make_shared<Reading>();
  const qint64 cap = std::max<qint64>(0, request.maxAnswerBytes);
  auto drain = [reading, raw, cap] {
    if (reading->tooLarge) return;
    const QVariant declared = raw->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && declared.toLongLong() > cap) {
      reading->tooLarge = true;
    } else {
      while (raw->bytesAvailable() > 0) {
        const qint64 room = cap - reading->body.size();
        if (room < 0) break;
        // One byte over the limit is enough to know it is too large.
        const QByteArray chunk = raw->read(std::min<qint64>(room + 1, 64 * 1024));
        if (chunk.isEmpty()) break;
        reading->body += chunk;
        if (reading->body.size() > cap) {
          reading->tooLarge = true;
          break;
        }
      }
    }
    if (reading->tooLarge) {
      reading->body = QByteArray();
      raw->abort();
    }
  };
  raw->setReadBufferSize(64 * 1024);
  QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, drain);
  QObject::connect(raw, &QNetworkReply::readyRead, raw, drain);
  // Real I/O waits on the wall clock unless the caller names a clock: a test
  // clock jumping ahead must not cut off a reply that is still on its way.
  TimeSource& clock = time ? *time : TimeSource::system();
  TimerHandle limit = clock.singleShot(timeout.count(), raw, [timedOut, raw] {
    *timedOut = true;
    raw->abort();
  });
  co_await ReplyFinished{raw};
  limit.cancel();
  if (!reading->tooLarge) drain();
  QObject::disconnect(raw, nullptr, raw, nullptr);

  if (reading->tooLarge)
    throw HttpAnswerRefusedError(HttpAnswerRefusedError::kTooLarge,
                                 QStringLiteral("más de %1 bytes de %2").arg(cap).arg(request.url.host()));
  if (*timedOut) throw HttpTimeoutError(timeout);
  HttpResponseData response = takeHttpResponse(raw, std::move(reading->body));
  if (request.expectJson && response.status >= 200 && response.status < 300 && !response.declaresJson())
    throw HttpAnswerRefusedError(HttpAnswerRefusedError::kNotJson,
                                 QStringLiteral("Content-Type ") +
                                     QString::fromLatin1(response.header("Content-Type")));
  co_return response;
}

HttpResponseData takeHttpResponse(QNetworkReply* reply, QByteArray body) {
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (isNetworkLayerError(reply->error()) || !status.isValid()) {
    throw HttpTransportError(reply->error(), reply->errorString());
  }
  HttpResponseData response;
  response.status = status.toInt();
  response.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
  response.headers = reply->rawHeaderPairs();
  response.body = std::move(body);
  return response;
}

OwnedNetworkManager::~OwnedNetworkManager() { delete manager_.data(); }

QNetworkAccessManager* OwnedNetworkManager::get() {
  if (!manager_) manager_ = new QNetworkAccessManager(QCoreApplication::instance());
  return manager_;
}
