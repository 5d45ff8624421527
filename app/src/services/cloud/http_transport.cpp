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

HttpTimeoutError::HttpTimeoutError(std::chrono::milliseconds limit)
    : std::runtime_error("Tiempo de espera agotado (" + std::to_string(limit.count()) + " ms)"), limit_(limit) {}

HttpTransportError::HttpTransportError(QNetworkReply::NetworkError code, const QString& detail)
    : std::runtime_error("Error de red: " + detail.toStdString()), code_(code) {}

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
  // Real I/O waits on the wall clock unless the caller names a clock: a test
  // clock jumping ahead must not cut off a reply that is still on its way.
  TimeSource& clock = time ? *time : TimeSource::system();
  TimerHandle limit = clock.singleShot(timeout.count(), raw, [timedOut, raw] {
    *timedOut = true;
    raw->abort();
  });
  co_await ReplyFinished{raw};
  limit.cancel();

  if (*timedOut) throw HttpTimeoutError(timeout);
  HttpResponseData response = takeHttpResponse(raw);
  co_return response;
}

HttpResponseData takeHttpResponse(QNetworkReply* reply) {
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (isNetworkLayerError(reply->error()) || !status.isValid()) {
    throw HttpTransportError(reply->error(), reply->errorString());
  }
  HttpResponseData response;
  response.status = status.toInt();
  response.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
  response.headers = reply->rawHeaderPairs();
  response.body = reply->readAll();
  return response;
}

QNetworkAccessManager* cloudNetworkManager() {
  static QPointer<QNetworkAccessManager> manager;
  if (!manager) manager = new QNetworkAccessManager(QCoreApplication::instance());
  return manager;
}
