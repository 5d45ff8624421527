#pragma once
// In-process loopback HTTP/1.1 server standing in for the cloud: callable
// functions, static JSON, the update manifest and downloads (streamed, with or
// without a length, stalling or breaking off), scripted faults and a request
// log. One request per connection ("Connection: close"). An HTTPS listener
// with a test certificate answers the same routes. Everything runs on the
// thread that owns the server, inside its event loop.
//
// Protocols with state of their own (identity, document store) come as a
// `Service` that registers its routes; the server owns it.

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "support/fake_cloud/http_message.h"

class QSslCertificate;
class QSslKey;
class QSslServer;
class QTcpServer;
class QTcpSocket;
class TimeSource;

namespace fake_cloud {

// A scripted misbehaviour of a route. Delays run on the server's TimeSource
// (TimeSource::current() unless set): real time unless a test set a virtual clock.
struct Fault {
  enum class Kind {
    Delay,           // wait, then run the handler and answer
    Status,          // wait, then answer `response` without running the handler
    Drop,            // wait, then close the connection without running the handler
    ApplyThenDrop,   // run the handler at once, wait, then close without answering
    EndlessHeaders,  // wait, then a status line and header lines that never end (see `lineEveryMs`)
  };

  Kind kind = Kind::Delay;
  int delayMs = 0;
  HttpResponse response;
  int remaining = -1;   // requests it still hits; -1 = until cleared
  int lineEveryMs = 0;  // EndlessHeaders: one line per interval; 0: as fast as the client reads

  static Fault delay(int ms);
  static Fault status(int httpStatus, QByteArray body = {}, QByteArray contentType = "application/json");
  static Fault status(HttpResponse response);
  static Fault drop();
  static Fault applyThenDrop();
  static Fault endlessHeaders(int lineEveryMs = 0);

  Fault& after(int ms) {
    delayMs = ms;
    return *this;
  }
  Fault& times(int count) {
    remaining = count;
    return *this;
  }
};

// How a download misbehaves (see StreamedBody).
struct DownloadOptions {
  bool declareLength = true;
  qint64 stallAfter = -1;
  qint64 dropAfter = -1;
  int dripEveryMs = 0;  // > 0: one byte per interval, on TimeSource::current()
};

class FakeCloudServer {
public:
  using DownloadOptions = fake_cloud::DownloadOptions;
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  // Gets the request's "data" member; answers with HttpResponse::callableResult/callableError.
  using FunctionHandler = std::function<HttpResponse(const nlohmann::ordered_json& data, const HttpRequest&)>;

  // A protocol module; attach() registers its routes.
  class Service {
  public:
    virtual ~Service() = default;
    virtual void attach(FakeCloudServer& server) = 0;
  };

  FakeCloudServer();
  ~FakeCloudServer();
  FakeCloudServer(const FakeCloudServer&) = delete;
  FakeCloudServer& operator=(const FakeCloudServer&) = delete;

  // Listens on 127.0.0.1; port 0 picks a free one. False when the port is taken.
  bool start(quint16 port = 0, const QHostAddress& address = QHostAddress::LocalHost);
  void stop();  // closes the listener and every open connection
  bool isListening() const;
  quint16 port() const;
  QString baseUrl() const;  // "http://127.0.0.1:<port>", no trailing "/"
  // Callable functions live at "/<name>", so the functions base is the server itself.
  QString functionsBaseUrl() const { return baseUrl(); }

  // A TLS listener on 127.0.0.1 presenting `certificate`; the same routes,
  // faults and log. False when it cannot listen.
  bool startHttps(const QSslCertificate& certificate, const QSslKey& key, quint16 port = 0);
  QString httpsBaseUrl() const;  // "https://127.0.0.1:<port>"

  // Routes. Lookup order: exact route, callable function (one-segment path),
  // longest prefix route, fallback function, 404 page.
  void route(const QString& path, Handler handler);
  void routePrefix(const QString& prefix, Handler handler);
  void removeRoute(const QString& path);
  void serveJson(const QString& path, nlohmann::ordered_json value, int status = 200);
  void serveBytes(const QString& path, QByteArray bytes, QByteArray contentType = "application/octet-stream");
  // Read at request time, so a test may rewrite the file between requests; missing → 404.
  void serveFile(const QString& path, QString filePath, QByteArray contentType = "application/octet-stream");

  // The update manifest "/version.json" (whatever its "t" query).
  void serveUpdateManifest(nlohmann::ordered_json manifest);
  // A download written in pieces as the client reads it (see StreamedBody).
  void serveDownload(const QString& path, QByteArray bytes, DownloadOptions options);
  void serveDownload(const QString& path, QByteArray bytes) {
    serveDownload(path, std::move(bytes), DownloadOptions{});
  }
  // `size` bytes made by `bytesAt(offset, length)` as they are sent (large bodies).
  void serveGeneratedDownload(const QString& path, qint64 size,
                              std::function<QByteArray(qint64 offset, qint64 length)> bytesAt,
                              DownloadOptions options = DownloadOptions{});

  // Callable functions. A request that is not a POST of JSON {"data": …} gets
  // 400 INVALID_ARGUMENT, as the functions runtime answers.
  void function(const QString& name, FunctionHandler handler);
  void setFunctionResult(const QString& name, nlohmann::ordered_json result);
  void setFunctionError(const QString& name, const QString& status, const QString& message, int httpStatus = 0);
  // Answers every one-segment POST that matches nothing else (manual runs).
  void setFallbackFunction(FunctionHandler handler);

  // Faults queue per route: each matching request takes the head, which leaves
  // the queue once its count is used up. Exact paths win over prefixes.
  void setFault(const QString& path, Fault fault);  // replaces the queue
  void addFault(const QString& path, Fault fault);  // appends to it
  void setPrefixFault(const QString& prefix, Fault fault);
  void clearFaults();

  // Request log, in arrival order, recorded before any fault acts.
  const std::vector<HttpRequest>& requests() const { return log_; }
  std::vector<HttpRequest> requestsTo(const QString& path) const;
  int requestCount(const QString& path) const;
  const HttpRequest* lastRequest() const { return log_.empty() ? nullptr : &log_.back(); }
  void clearLog() { log_.clear(); }
  // Runs the event loop until the log holds `count` requests or `timeoutMs` passes.
  bool waitForRequests(std::size_t count, int timeoutMs = 5000);
  void setRequestObserver(std::function<void(const HttpRequest&)> observer);

  // The clock of Fault delays; none: TimeSource::current() at each delay.
  void setTimeSource(TimeSource* time) { time_ = time; }

  template <class T, class... Args>
  T& addService(Args&&... args) {
    auto service = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *service;
    services_.push_back(std::move(service));
    ref.attach(*this);
    return ref;
  }

private:
  struct Connection;

  void acceptConnections(QTcpServer* listener);
  void onRequest(QTcpSocket* socket, const HttpRequest& request);
  HttpResponse dispatch(const HttpRequest& request);
  HttpResponse callFunction(const FunctionHandler& handler, const HttpRequest& request);
  std::optional<Fault> takeFault(const QString& path);
  void later(int ms, std::function<void()> action);
  static void answer(QTcpSocket* socket, const HttpResponse& response);
  static void streamBody(QTcpSocket* socket, std::shared_ptr<const StreamedBody> body);
  void sendEndlessHeaders(QTcpSocket* socket, int lineEveryMs);
  static void dropConnection(QTcpSocket* socket);

  std::unique_ptr<QTcpServer> server_;
  std::unique_ptr<QSslServer> tlsServer_;
  std::map<QString, Handler> exactRoutes_;
  std::vector<std::pair<QString, Handler>> prefixRoutes_;  // longest first
  std::map<QString, FunctionHandler> functions_;
  FunctionHandler fallbackFunction_;
  std::map<QString, std::deque<Fault>> exactFaults_;
  std::vector<std::pair<QString, std::deque<Fault>>> prefixFaults_;  // longest first
  std::vector<HttpRequest> log_;
  std::function<void(const HttpRequest&)> observer_;
  std::vector<std::unique_ptr<Service>> services_;
  TimeSource* time_ = nullptr;
};

}  // namespace fake_cloud
