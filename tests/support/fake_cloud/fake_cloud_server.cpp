/*
 * Answers HTTP and optional HTTPS requests from handlers a test registers, and spoils replies on
 * demand, all inside the thread's own event loop. Bytes from a socket pass through that
 * connection's parser; a complete request goes to onRequest, which logs it, asks takeFault for a
 * planned fault, and then either dispatches it to a handler or plays the fault. answer writes the
 * reply and closes the connection, leaving streamed bodies to streamBody. Both listeners share the
 * same routes, faults and log, which stop leaves in place, so a server can be started again.
 */
#include "support/fake_cloud/fake_cloud_server.h"

#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "base/time/time_source.h"

namespace fake_cloud {

using nlohmann::ordered_json;

// The request still reaches its handler, but only once the delay is over.
Fault Fault::delay(int ms) {
  Fault fault;
  fault.kind = Kind::Delay;
  fault.delayMs = ms;
  return fault;
}

Fault Fault::status(int httpStatus, QByteArray body, QByteArray contentType) {
  return status(HttpResponse::text(std::move(body), httpStatus, std::move(contentType)));
}

Fault Fault::status(HttpResponse response) {
  Fault fault;
  fault.kind = Kind::Status;
  fault.response = std::move(response);
  return fault;
}

Fault Fault::drop() {
  Fault fault;
  fault.kind = Kind::Drop;
  return fault;
}

// For testing a client that loses the reply to a request whose effects have already taken place.
Fault Fault::applyThenDrop() {
  Fault fault;
  fault.kind = Kind::ApplyThenDrop;
  return fault;
}

// Zero or a negative interval sends lines as fast as the client takes them.
Fault Fault::endlessHeaders(int lineEveryMs) {
  Fault fault;
  fault.kind = Kind::EndlessHeaders;
  fault.lineEveryMs = lineEveryMs;
  return fault;
}

namespace {

// Keeps the list in order of falling prefix length, so the first match in a scan is the most
// specific one: "/v1/users/" lands ahead of "/v1/" whichever was added first. A prefix already
// present has its entry replaced in place.
template <class Entry>
void insertLongestFirst(std::vector<std::pair<QString, Entry>>& list, const QString& prefix, Entry entry) {
  for (auto& item : list) {
    if (item.first == prefix) {
      item.second = std::move(entry);
      return;
    }
  }
  auto at = std::find_if(list.begin(), list.end(), [&](const auto& item) { return item.first.size() < prefix.size(); });
  list.insert(at, {prefix, std::move(entry)});
}

// A path of exactly one segment names a callable function.
QString functionName(const QString& path) {
  // "/sendMail" gives "sendMail"; "/", "/v1/sendMail" and a path without a leading slash give an
  // empty name, which callers take as no function.
  if (path.size() < 2 || !path.startsWith(QLatin1Char('/')) || path.indexOf(QLatin1Char('/'), 1) >= 0) return {};
  return path.mid(1);
}

}  // namespace

FakeCloudServer::FakeCloudServer() : server_(std::make_unique<QTcpServer>()) {
  QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(),
                   [this] { acceptConnections(server_.get()); });
}

FakeCloudServer::~FakeCloudServer() {
  // Closing the sockets and dropping the timers first keeps delayed work from
  // touching members that are already gone.
  stop();
  tlsServer_.reset();
  server_.reset();
}

// The certificate and key count only on the first call, which creates the listener; later calls
// reuse it, even after stop. It listens on the loopback address only, and port 0 lets the system
// choose a free one.
bool FakeCloudServer::startHttps(const QSslCertificate& certificate, const QSslKey& key, quint16 port) {
  if (!tlsServer_) {
    tlsServer_ = std::make_unique<QSslServer>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    tlsServer_->setSslConfiguration(tls);
    // A socket joins the pending list once its handshake succeeded.
    QObject::connect(tlsServer_.get(), &QTcpServer::pendingConnectionAvailable, tlsServer_.get(),
                     [this] { acceptConnections(tlsServer_.get()); });
  }
  if (tlsServer_->isListening()) return true;
  return tlsServer_->listen(QHostAddress::LocalHost, port);
}

QString FakeCloudServer::httpsBaseUrl() const {
  return tlsServer_ ? QStringLiteral("https://127.0.0.1:%1").arg(tlsServer_->serverPort()) : QString();
}

// A server that is already listening keeps its address and port, and the arguments are ignored.
bool FakeCloudServer::start(quint16 port, const QHostAddress& address) {
  if (server_->isListening()) return true;
  return server_->listen(address, port);
}

void FakeCloudServer::stop() {
  for (QTcpServer* listener : {static_cast<QTcpServer*>(server_.get()), static_cast<QTcpServer*>(tlsServer_.get())}) {
    if (!listener) continue;
    listener->close();
    // Qt makes accepted sockets children of their listener, so this finds connections the class
    // keeps no list of. They are aborted, so replies still queued are lost.
    const auto sockets = listener->findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets) {
      socket->abort();
      socket->deleteLater();
    }
  }
}

bool FakeCloudServer::isListening() const { return server_->isListening(); }

quint16 FakeCloudServer::port() const { return server_->serverPort(); }

QString FakeCloudServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void FakeCloudServer::route(const QString& path, Handler handler) { exactRoutes_[path] = std::move(handler); }

void FakeCloudServer::routePrefix(const QString& prefix, Handler handler) {
  insertLongestFirst(prefixRoutes_, prefix, std::move(handler));
}

// Clears the path as an exact route, as a prefix and as a function name. Faults planned for it
// stay.
void FakeCloudServer::removeRoute(const QString& path) {
  exactRoutes_.erase(path);
  std::erase_if(prefixRoutes_, [&](const auto& item) { return item.first == path; });
  functions_.erase(functionName(path));
}

void FakeCloudServer::serveJson(const QString& path, ordered_json value, int status) {
  route(path, [value = std::move(value), status](const HttpRequest&) { return HttpResponse::json(value, status); });
}

void FakeCloudServer::serveBytes(const QString& path, QByteArray bytes, QByteArray contentType) {
  route(path, [bytes = std::move(bytes), contentType = std::move(contentType)](const HttpRequest&) {
    return HttpResponse::bytes(bytes, contentType);
  });
}

void FakeCloudServer::serveFile(const QString& path, QString filePath, QByteArray contentType) {
  route(path, [filePath = std::move(filePath), contentType = std::move(contentType)](const HttpRequest&) {
    // Opened anew for each request, so a test may change or delete the file between requests; one
    // that can't be opened gives a 404.
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return HttpResponse::notFound();
    return HttpResponse::bytes(file.readAll(), contentType);
  });
}

void FakeCloudServer::serveUpdateManifest(ordered_json manifest) {
  serveJson(QStringLiteral("/version.json"), std::move(manifest));
}

void FakeCloudServer::serveDownload(const QString& path, QByteArray bytes, DownloadOptions options) {
  // Shared, because the handler and its streamed bodies are copied per request and would otherwise
  // each carry the whole download.
  auto shared = std::make_shared<const QByteArray>(std::move(bytes));
  serveGeneratedDownload(
      path, shared->size(), [shared](qint64 offset, qint64 length) { return shared->mid(offset, length); }, options);
}

void FakeCloudServer::serveGeneratedDownload(const QString& path, qint64 size,
                                             std::function<QByteArray(qint64 offset, qint64 length)> bytesAt,
                                             DownloadOptions options) {
  StreamedBody body;
  body.size = size;
  body.bytesAt = std::move(bytesAt);
  body.declareLength = options.declareLength;
  body.stallAfter = options.stallAfter;
  body.dropAfter = options.dropAfter;
  body.dripEveryMs = options.dripEveryMs;
  // The body holds no read position; streamBody counts for each connection, so repeated or
  // parallel downloads each start at offset 0.
  route(path, [body](const HttpRequest&) { return HttpResponse::stream(body); });
}

void FakeCloudServer::function(const QString& name, FunctionHandler handler) { functions_[name] = std::move(handler); }

void FakeCloudServer::setFunctionResult(const QString& name, ordered_json result) {
  function(name, [result = std::move(result)](const ordered_json&, const HttpRequest&) {
    return HttpResponse::callableResult(result);
  });
}

void FakeCloudServer::setFunctionError(const QString& name, const QString& status, const QString& message,
                                       int httpStatus) {
  function(name, [status, message, httpStatus](const ordered_json&, const HttpRequest&) {
    return HttpResponse::callableError(status, message, httpStatus);
  });
}

void FakeCloudServer::setFallbackFunction(FunctionHandler handler) { fallbackFunction_ = std::move(handler); }

// Replaces whatever was queued for the path, while addFault appends, so faults added one after
// another are played in that order.
void FakeCloudServer::setFault(const QString& path, Fault fault) {
  exactFaults_[path] = std::deque<Fault>{std::move(fault)};
}

void FakeCloudServer::addFault(const QString& path, Fault fault) { exactFaults_[path].push_back(std::move(fault)); }

void FakeCloudServer::setPrefixFault(const QString& prefix, Fault fault) {
  insertLongestFirst(prefixFaults_, prefix, std::deque<Fault>{std::move(fault)});
}

void FakeCloudServer::clearFaults() {
  exactFaults_.clear();
  prefixFaults_.clear();
}

std::vector<HttpRequest> FakeCloudServer::requestsTo(const QString& path) const {
  std::vector<HttpRequest> found;
  std::copy_if(log_.begin(), log_.end(), std::back_inserter(found),
               [&](const HttpRequest& request) { return request.path == path; });
  return found;
}

int FakeCloudServer::requestCount(const QString& path) const {
  return static_cast<int>(
      std::count_if(log_.begin(), log_.end(), [&](const HttpRequest& request) { return request.path == path; }));
}

// `count` is the total logged so far, not the number of new requests. The nested loop is needed
// because the server works in this same thread and could accept nothing while the test blocked.
// Both the 2 ms poll and the limit run on real time.
bool FakeCloudServer::waitForRequests(std::size_t count, int timeoutMs) {
  if (log_.size() >= count) return true;
  QEventLoop loop;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (log_.size() >= count) loop.quit();
  });
  tick.start(2);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return log_.size() >= count;
}

void FakeCloudServer::setRequestObserver(std::function<void(const HttpRequest&)> observer) {
  observer_ = std::move(observer);
}

void FakeCloudServer::acceptConnections(QTcpServer* listener) {
  // One signal may stand for several waiting connections, so the list is emptied each time.
  while (QTcpSocket* socket = listener->nextPendingConnection()) {
    // Owned by the readyRead handler below, so it keeps partial input between reads and goes away
    // with the socket.
    auto parser = std::make_shared<HttpRequestParser>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, parser] {
      if (parser->state() != HttpRequestParser::State::NeedMore) {
        socket->readAll();  // one request per connection; ignore anything after it
        return;
      }
      switch (parser->feed(socket->readAll())) {
        case HttpRequestParser::State::NeedMore:
          break;
        case HttpRequestParser::State::Failed:
          // A request that can't be parsed is answered here directly; it is neither logged nor
          // matched with a fault.
          answer(socket, HttpResponse::text(parser->failureReason(), parser->failureStatus()));
          break;
        case HttpRequestParser::State::Complete:
          onRequest(socket, parser->request());
          break;
      }
    });
  }
}

// Logs before looking for a fault, so dropped and delayed requests count in requestsTo and
// requestCount too. The observer runs next, before any handler.
void FakeCloudServer::onRequest(QTcpSocket* socket, const HttpRequest& request) {
  log_.push_back(request);
  if (observer_) observer_(request);

  // Becomes null when the socket is deleted, which can happen during a fault's delay; the delayed
  // actions check it before writing.
  QPointer<QTcpSocket> target(socket);
  const std::optional<Fault> fault = takeFault(request.path);
  if (!fault) {
    answer(socket, dispatch(request));
    return;
  }
  switch (fault->kind) {
    case Fault::Kind::Delay:
      // The handler runs even when the client has given up meanwhile, as a real server would.
      later(fault->delayMs, [this, target, request] {
        const HttpResponse response = dispatch(request);
        if (target) answer(target, response);
      });
      break;
    case Fault::Kind::Status:
      // The prepared response stands in for the handler, which does not run.
      later(fault->delayMs, [target, response = fault->response] {
        if (target) answer(target, response);
      });
      break;
    case Fault::Kind::Drop:
      later(fault->delayMs, [target] {
        if (target) dropConnection(target);
      });
      break;
    case Fault::Kind::ApplyThenDrop:
      // The handler runs at once and its response is discarded; a delay postpones only the break.
      dispatch(request);
      later(fault->delayMs, [target] {
        if (target) dropConnection(target);
      });
      break;
    case Fault::Kind::EndlessHeaders:
      later(fault->delayMs, [this, target, every = fault->lineEveryMs] {
        if (target) sendEndlessHeaders(target, every);
      });
      break;
  }
}

// Tries the exact route, then a named function, then the longest matching prefix, then the
// fallback, and ends in a 404. The fallback takes only POST to a single segment: with no other
// match, POST "/foo" reaches it and GET "/foo" does not. Standard exceptions become a 500 here, so
// they don't escape into Qt's event handling.
HttpResponse FakeCloudServer::dispatch(const HttpRequest& request) {
  try {
    if (auto exact = exactRoutes_.find(request.path); exact != exactRoutes_.end()) return exact->second(request);
    const QString name = functionName(request.path);
    if (auto fn = functions_.find(name); !name.isEmpty() && fn != functions_.end()) {
      return callFunction(fn->second, request);
    }
    for (const auto& [prefix, handler] : prefixRoutes_) {
      if (request.path.startsWith(prefix)) return handler(request);
    }
    if (fallbackFunction_ && !name.isEmpty() && request.method == "POST") {
      return callFunction(fallbackFunction_, request);
    }
    return HttpResponse::notFound();
  } catch (const std::exception& error) {
    return HttpResponse::text(QByteArray("handler failed: ") + error.what(), 500);
  }
}

HttpResponse FakeCloudServer::callFunction(const FunctionHandler& handler, const HttpRequest& request) {
  // Compared by its start, so a charset parameter after the type is accepted.
  const bool jsonBody = request.header("Content-Type").toLower().startsWith("application/json");
  // The "data" member must exist but may hold any JSON value: {"data": null} reaches the handler,
  // {} is refused.
  if (request.method != "POST" || !jsonBody || !request.json || !request.json->is_object() ||
      !request.json->contains("data")) {
    return HttpResponse::callableError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Bad Request"));
  }
  try {
    return handler(request.json->at("data"), request);
  } catch (const std::exception&) {
    // An uncaught error inside a function reaches the caller only as INTERNAL.
    return HttpResponse::callableError(QStringLiteral("INTERNAL"), QStringLiteral("INTERNAL"));
  }
}

// Uses up one turn of the first fault that applies. `remaining` counts the turns left, and a
// negative value never runs out, so faults queued behind such a one are not reached. With 2, the
// first request lowers it to 1, and the second lowers it to 0 and removes the entry.
std::optional<Fault> FakeCloudServer::takeFault(const QString& path) {
  auto takeFrom = [](std::deque<Fault>& queue) -> std::optional<Fault> {
    while (!queue.empty() && queue.front().remaining == 0) queue.pop_front();
    if (queue.empty()) return std::nullopt;
    // Copied before the entry may be removed from the queue.
    Fault fault = queue.front();
    if (queue.front().remaining > 0 && --queue.front().remaining == 0) queue.pop_front();
    return fault;
  };
  // An exact queue that is used up does not end the search; matching prefixes are still tried,
  // longest first.
  if (auto exact = exactFaults_.find(path); exact != exactFaults_.end()) {
    if (auto fault = takeFrom(exact->second)) return fault;
  }
  for (auto& [prefix, queue] : prefixFaults_) {
    if (!path.startsWith(prefix)) continue;
    if (auto fault = takeFrom(queue)) return fault;
  }
  return std::nullopt;
}

// Without a delay the action runs inside this call, before it returns. Otherwise it waits on the
// server's own time source if one is set, or on the current one, so under a virtual clock it fires
// only when the test moves time.
void FakeCloudServer::later(int ms, std::function<void()> action) {
  if (ms <= 0) {
    action();
    return;
  }
  // Tied to the listener, so a destroyed server never runs it.
  TimeSource& clock = time_ ? *time_ : TimeSource::current();
  clock.singleShot(ms, server_.get(), std::move(action));
}

void FakeCloudServer::answer(QTcpSocket* socket, const HttpResponse& response) {
  QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                     (response.reason.isEmpty() ? standardReasonPhrase(response.status) : response.reason) + "\r\n";
  for (const auto& [name, value] : response.headers) {
    // Both headers are written below from what is really sent, so a handler's own values are left
    // out to avoid duplicates.
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0 ||
        name.compare("Connection", Qt::CaseInsensitive) == 0) {
      continue;
    }
    bytes += name + ": " + value + "\r\n";
  }
  const StreamedBody* streamed = response.streamed.get();
  // The declared length is the full size even when the body will be cut short, which lets the
  // client notice the missing bytes. Without a declared length, the closing connection marks the
  // end.
  if (!streamed || streamed->declareLength) {
    bytes += "Content-Length: " + QByteArray::number(streamed ? streamed->size : response.body.size()) + "\r\n";
  }
  bytes += "Connection: close\r\n\r\n";
  if (streamed) {
    socket->write(bytes);
    streamBody(socket, response.streamed);
    return;
  }
  bytes += response.body;
  socket->write(bytes);
  // Closes only after the queued bytes have been written.
  socket->disconnectFromHost();
}

namespace {
// The queue is checked before each piece is added, so a streamed body has less than 320 KiB
// waiting: just under 256 plus one piece of 64.
constexpr qint64 kQueuedBytes = 256 * 1024;
constexpr qint64 kPieceBytes = 64 * 1024;
}  // namespace

void FakeCloudServer::streamBody(QTcpSocket* socket, std::shared_ptr<const StreamedBody> body) {
  // Writes while little is queued, so a large body never sits in memory; the
  // socket's bytesWritten asks for more.
  qint64 end = body->size;
  if (body->stallAfter >= 0) end = std::min(end, body->stallAfter);
  if (body->dropAfter >= 0) end = std::min(end, body->dropAfter);
  // A stall applies only if it comes before the end of the body and no later than a drop. For 100
  // bytes with a stall at 40, a drop at 60 leaves the connection open after 40 bytes, while a drop
  // at 30 closes it after 30.
  const bool stalls = body->stallAfter >= 0 && body->stallAfter < body->size &&
                      (body->dropAfter < 0 || body->stallAfter <= body->dropAfter);
  // Shared, because the callbacks are copied and the copies have to advance one count.
  auto sent = std::make_shared<qint64>(0);
  if (body->dripEveryMs > 0) {
    // Shared with the callback, which needs the handle to cancel its own timer.
    auto timer = std::make_shared<TimerHandle>();
    *timer = TimeSource::current().repeating(body->dripEveryMs, socket, [socket, body, sent, end, stalls, timer] {
      // One byte per tick; the tick that sends the last byte also closes the connection, unless
      // the body stalls.
      if (*sent < end) socket->write(body->bytesAt((*sent)++, 1));
      if (*sent < end || stalls) return;
      timer->cancel();
      socket->disconnectFromHost();
    });
    return;
  }
  auto link = std::make_shared<QMetaObject::Connection>();
  auto pump = [socket, body, sent, end, stalls, link] {
    while (*sent < end && socket->bytesToWrite() < kQueuedBytes) {
      const qint64 length = std::min(kPieceBytes, end - *sent);
      socket->write(body->bytesAt(*sent, length));
      *sent += length;
    }
    if (*sent < end || stalls) return;
    // Later bytesWritten signals for the bytes still queued would otherwise run the ending again.
    QObject::disconnect(*link);
    socket->disconnectFromHost();  // the end of the body, or a break mid-body: queued bytes go first
  };
  *link = QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
  // Starts the body. The connection is stored in `link` first, because a short body can finish
  // within this very call and must be able to disconnect it.
  pump();
}

// The blank line that ends a header block is never sent, so a client has to give up by its own
// time or size limit. Both ways of sending are tied to the socket and stop when it is destroyed.
void FakeCloudServer::sendEndlessHeaders(QTcpSocket* socket, int lineEveryMs) {
  socket->write("HTTP/1.1 200 OK\r\n");
  // Numbers the header names so that each differs; shared, since `line` is copied into the
  // callbacks.
  auto lines = std::make_shared<qint64>(0);
  const auto line = [lines] {
    return "X-Relleno-" + QByteArray::number((*lines)++) + ": " + QByteArray(48, 'a') + "\r\n";
  };
  if (lineEveryMs > 0) {
    TimeSource& clock = time_ ? *time_ : TimeSource::current();
    clock.repeating(lineEveryMs, socket, [socket, line] { socket->write(line()); });
    return;
  }
  // As fast as the client takes them, with little queued at a time.
  const auto pump = [socket, line] {
    while (socket->bytesToWrite() < kQueuedBytes) {
      QByteArray burst;
      while (burst.size() < kPieceBytes) burst += line();
      socket->write(burst);
    }
  };
  QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
  pump();
}

void FakeCloudServer::dropConnection(QTcpSocket* socket) {
  // Discards what is still queued and closes at once, unlike the orderly close in answer.
  socket->abort();
  socket->deleteLater();
}

}  // namespace fake_cloud
