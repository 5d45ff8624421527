/*
 * These tests check the fake cloud server itself, since other tests rely on its routing, logging
 * and faults. Most go through the real HTTP transport, while malformed or split requests are
 * written on a plain socket, because an HTTP client would not produce them. A request is parsed,
 * logged, matched against faults and then handed to a route or a callable function. Handler
 * counters and the request log are compared to show how far a request got before it was answered,
 * refused or dropped.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include "services/cloud/http_transport.h"
#include "support/async_test.h"
#include "support/fake_cloud/fake_cloud_server.h"

using fake_cloud::Fault;
using fake_cloud::FakeCloudServer;
using fake_cloud::HttpRequest;
using fake_cloud::HttpResponse;
using nlohmann::ordered_json;
using testing_support::runTask;
using namespace std::chrono_literals;

namespace {

class FakeCloudServerTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(server.start()); }

  // The target is appended exactly as given and parsed strictly, so tests must percent-encode it
  // themselves. This keeps sequences such as %2F intact on their way to the server.
  HttpResponseData send(QByteArray method, const QString& target, QByteArray body = {}, HttpHeaderList headers = {}) {
    HttpRequestData request;
    request.method = std::move(method);
    request.url = QUrl(server.baseUrl() + target, QUrl::StrictMode);
    request.headers = std::move(headers);
    request.body = std::move(body);
    return runTask(sendHttpRequest(&network, std::move(request), 5s));
  }

  HttpResponseData postJson(const QString& path, const ordered_json& body) {
    return send("POST", path, QByteArray::fromStdString(body.dump()), {{"Content-Type", "application/json"}});
  }

  // Writes the chunks on a plain socket, a few milliseconds apart, and reads until the server closes.
  QByteArray rawExchange(const QList<QByteArray>& chunks) {
    QTcpSocket socket;
    QByteArray received;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] {
      for (int i = 0; i < chunks.size(); ++i) {
        // The chunk is copied into the timer's lambda because the loop variable is gone by the
        // time it fires. With the socket as context, a timer still pending is cancelled when the
        // socket is destroyed.
        QTimer::singleShot(i * 5, &socket, [&socket, chunk = chunks[i]] { socket.write(chunk); });
      }
    });
    // If the server never closes, the loop ends after 5 seconds and the bytes received so far are
    // returned, so the caller's check fails instead of hanging.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    loop.exec();
    return received + socket.readAll();
  }

  QNetworkAccessManager network;
  FakeCloudServer server;
};

TEST_F(FakeCloudServerTest, LogsTheParsedRequest) {
  server.routePrefix("/v1/projects/", [](const HttpRequest&) { return HttpResponse::json({{"ok", true}}); });

  const HttpResponseData answer =
      send("POST",
           "/v1/projects/p/databases/(default)/documents/negocios/a%20b%2Fc:commit?pageSize=300&pageToken=x%2By&q=a+b",
           R"({"writes":[1]})", {{"Content-Type", "application/json"}, {"X-Trace", "t1"}});

  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("content-type"), "application/json; charset=utf-8");
  ASSERT_EQ(server.requests().size(), 1u);
  const HttpRequest& r = server.requests().front();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/v1/projects/p/databases/(default)/documents/negocios/a b/c:commit");
  // The path is split before it is decoded: "a%20b%2Fc:commit" stays one segment and becomes "a
  // b/c:commit", which gives 8 segments rather than 9. In the query, "%2B" becomes a plus sign,
  // while a bare plus becomes a space.
  EXPECT_EQ(r.pathSegments().last(), "a b/c:commit");
  EXPECT_EQ(r.pathSegments().size(), 8);
  EXPECT_EQ(r.queryValue("pageSize"), "300");
  EXPECT_EQ(r.queryValue("pageToken"), "x+y");
  EXPECT_EQ(r.queryValue("q"), "a b");
  EXPECT_FALSE(r.hasQuery("missing"));
  EXPECT_EQ(r.header("x-trace"), "t1");
  EXPECT_EQ(r.body, R"({"writes":[1]})");
  ASSERT_TRUE(r.json.has_value());
  EXPECT_EQ(r.json->at("writes"), ordered_json::array({1}));
  EXPECT_EQ(server.lastRequest(), &server.requests().back());
}

TEST_F(FakeCloudServerTest, RoutesByExactPathThenFunctionThenLongestPrefix) {
  // Each handler answers with its own name, so the body tells which route was chosen.
  auto named = [](const char* name) { return [name](const HttpRequest&) { return HttpResponse::text(name); }; };
  server.route("/v1/token", named("exact"));
  server.routePrefix("/v1/", named("short"));
  server.routePrefix("/v1/projects/", named("long"));
  server.routePrefix("/", named("root"));
  server.setFunctionResult("fn", {{"ok", true}});

  struct Case {
    const char* path;
    int status;
    QByteArray body;
  };
  // "/v1/projects/p" matches three prefixes and the longest wins, although "/" was registered
  // last. "/fn" also matches "/", but the function comes first.
  const std::vector<Case> cases = {
      {"/v1/token", 200, "exact"},
      {"/v1/token/x", 200, "short"},
      {"/v1/projects/p", 200, "long"},
      {"/other", 200, "root"},
      {"/fn", 200, R"({"result":{"ok":true}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // All cases are posted as JSON with a "data" member because the function demands it. The text
    // handlers ignore the body.
    const HttpResponseData answer = postJson(c.path, {{"data", nullptr}});
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.body, c.body);
  }

  // This removes the catch-all prefix, so "/nothing" matches no route and gets the HTML 404 page.
  server.removeRoute("/");
  const HttpResponseData missing = send("GET", "/nothing");
  EXPECT_EQ(missing.status, 404);
  EXPECT_TRUE(missing.header("Content-Type").startsWith("text/html"));
}

TEST_F(FakeCloudServerTest, CallableFunctionsSpeakTheirProtocol) {
  ordered_json received;
  server.function("echo", [&received](const ordered_json& data, const HttpRequest&) {
    received = data;
    return HttpResponse::callableResult({{"got", data}});
  });
  // The return type is spelled out because a lambda that only throws would be deduced as returning
  // void. The thrown text must not reach the caller, who sees only "INTERNAL" with code 500.
  server.function("throws", [](const ordered_json&, const HttpRequest&) -> HttpResponse {
    throw std::runtime_error("secret detail");
  });
  server.setFunctionError("denied", "PERMISSION_DENIED", "No autorizado");

  const HttpResponseData ok = postJson("/echo", {{"data", {{"a", 1}}}});
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ordered_json::parse(ok.body.toStdString()), (ordered_json{{"result", {{"got", {{"a", 1}}}}}}));
  EXPECT_EQ(received, (ordered_json{{"a", 1}}));

  const HttpResponseData denied = postJson("/denied", {{"data", ordered_json::object()}});
  EXPECT_EQ(denied.status, 403);
  EXPECT_EQ(ordered_json::parse(denied.body.toStdString()),
            (ordered_json{{"error", {{"status", "PERMISSION_DENIED"}, {"message", "No autorizado"}}}}));

  const HttpResponseData crashed = postJson("/throws", {{"data", ordered_json::object()}});
  EXPECT_EQ(crashed.status, 500);
  EXPECT_EQ(ordered_json::parse(crashed.body.toStdString())["error"]["message"], "INTERNAL");

  // What the functions runtime refuses before the function runs.
  const std::vector<HttpResponseData> refused = {
      send("GET", "/echo"),
      send("POST", "/echo", R"({"data":{}})", {{"Content-Type", "text/plain"}}),
      postJson("/echo", {{"payload", 1}}),
      send("POST", "/echo", "not json", {{"Content-Type", "application/json"}}),
  };
  // The requests fail in turn on the method, the content type, a missing "data" member and a body
  // that is not JSON.
  for (const HttpResponseData& answer : refused) {
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(ordered_json::parse(answer.body.toStdString())["error"]["status"], "INVALID_ARGUMENT");
  }
  // The value from the first call is unchanged, so none of the refused requests reached the
  // handler.
  EXPECT_EQ(received, (ordered_json{{"a", 1}}));

  // The fallback answers only functions nobody registered.
  server.setFallbackFunction(
      [](const ordered_json&, const HttpRequest&) { return HttpResponse::callableResult(ordered_json::object()); });
  EXPECT_EQ(postJson("/anyName", {{"data", ordered_json::object()}}).body, R"({"result":{}})");
  EXPECT_EQ(postJson("/denied", {{"data", ordered_json::object()}}).status, 403);
}

TEST_F(FakeCloudServerTest, FaultQueueActsInOrderAndStatusSkipsTheHandler) {
  int handled = 0;
  server.route("/r", [&handled](const HttpRequest&) {
    ++handled;
    return HttpResponse::text("fine");
  });
  // Faults queue up per path. Requests 1 and 2 get the 503, request 3 is delayed and then handled,
  // and request 4 finds no fault left. That makes 2 handler runs but 4 logged requests.
  server.addFault("/r", Fault::status(503, R"({"error":"busy"})").times(2));
  server.addFault("/r", Fault::delay(20).times(1));

  EXPECT_EQ(send("GET", "/r").status, 503);
  EXPECT_EQ(send("GET", "/r").status, 503);
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(send("GET", "/r").body, "fine");  // delayed, then answered
  EXPECT_EQ(send("GET", "/r").body, "fine");  // the queue is used up
  EXPECT_EQ(handled, 2);
  EXPECT_EQ(server.requestCount("/r"), 4);

  // A prefix fault covers the paths under it; an exact one wins over it.
  server.routePrefix("/docs/", [](const HttpRequest&) { return HttpResponse::text("doc"); });
  // The prefix fault is set first and also covers "/docs/a", yet that path answers 409 because its
  // exact fault takes precedence.
  server.setPrefixFault("/docs/", Fault::status(500));
  server.setFault("/docs/a", Fault::status(409));
  EXPECT_EQ(send("GET", "/docs/a").status, 409);
  EXPECT_EQ(send("GET", "/docs/b/c").status, 500);
  server.clearFaults();
  EXPECT_EQ(send("GET", "/docs/b/c").body, "doc");
}

TEST_F(FakeCloudServerTest, DropAndApplyThenDropCloseWithoutAnswer) {
  int applied = 0;
  server.route("/write", [&applied](const HttpRequest&) {
    ++applied;
    return HttpResponse::text("done");
  });
  // Drop closes the connection before the handler runs, so the counter stays at 0. The later
  // applyThenDrop raises it to 1 with the same error for the client.
  server.setFault("/write", Fault::drop().times(1));
  EXPECT_THROW(postJson("/write", ordered_json::object()), HttpTransportError);
  EXPECT_EQ(applied, 0);

  server.setFault("/write", Fault::applyThenDrop().after(10).times(1));
  EXPECT_THROW(postJson("/write", ordered_json::object()), HttpTransportError);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(server.requestCount("/write"), 2);  // both logged though none was answered

  // With the faults used up, even an empty POST goes through once.
  EXPECT_EQ(send("POST", "/write", {}, {{"Content-Type", "text/plain"}}).body, "done");
  // If the request had been sent again on its own, the count would be 3.
  EXPECT_EQ(applied, 2);
}

TEST_F(FakeCloudServerTest, ServesJsonBytesAndFiles) {
  server.serveJson("/version.json", {{"version", "1.2.0"}, {"build", 5}});
  // The length is given because the data holds a zero byte, where a plain C string would end. The
  // closing "\r\n\r\n" looks like the end of an HTTP head, so it checks that the body is not cut
  // there.
  const QByteArray binary("PK\x03\x04\x00\xff\r\n\r\n", 10);
  server.serveBytes("/dl/app.zip", binary, "application/zip");
  QTemporaryDir dir;
  const QString file = dir.filePath("manifest.json");
  // The file does not exist yet, so the first request gets a 404. It is read anew for each
  // request, which is why the two contents written later are both served.
  server.serveFile("/manifest.json", file, "application/json");

  EXPECT_EQ(send("GET", "/version.json").body, R"({"version":"1.2.0","build":5})");
  const HttpResponseData zip = send("GET", "/dl/app.zip");
  EXPECT_EQ(zip.body, binary);
  EXPECT_EQ(zip.header("Content-Type"), "application/zip");
  EXPECT_EQ(send("GET", "/manifest.json").status, 404);
  for (const QByteArray& content : {QByteArray("{\"v\":1}"), QByteArray("{\"v\":2}")}) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(content);
    // Closing flushes the content to disk before the server reads it.
    out.close();
    EXPECT_EQ(send("GET", "/manifest.json").body, content);
  }
}

TEST_F(FakeCloudServerTest, ParsesSplitRequestsAndRefusesMalformedOnes) {
  server.route("/echo", [](const HttpRequest& r) { return HttpResponse::text(r.body); });

  // The first cut falls inside the header name "Content-Length" and the second inside the body.
  // The server has to buffer until 5 + 6 = 11 body bytes have arrived.
  const QByteArray split =
      rawExchange({"POST /echo HTTP/1.1\r\nHost: x\r\nContent-", "Length: 11\r\n\r\nhello", " world"});
  EXPECT_TRUE(split.startsWith("HTTP/1.1 200 OK\r\n")) << split.toStdString();
  EXPECT_TRUE(split.endsWith("\r\n\r\nhello world")) << split.toStdString();

  struct Case {
    const char* name;
    QByteArray request;
    QByteArray statusLine;
  };
  // Refusal follows from the head alone. The huge body is only announced and never sent, yet it
  // gets 413. The huge head has 71680 filler bytes and no closing blank line, so the server must
  // give up on size instead of waiting for the end.
  const std::vector<Case> cases = {
      {"garbage", "garbage\r\n\r\n", "HTTP/1.1 400 "},
      {"no slash", "GET echo HTTP/1.1\r\n\r\n", "HTTP/1.1 400 "},
      {"bad length", "POST /echo HTTP/1.1\r\nContent-Length: abc\r\n\r\n", "HTTP/1.1 400 "},
      {"negative length", "POST /echo HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400 "},
      {"huge body", "POST /echo HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n", "HTTP/1.1 413 "},
      {"chunked", "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 501 "},
      {"huge head", "GET /echo HTTP/1.1\r\nX: " + QByteArray(70 * 1024, 'a'), "HTTP/1.1 431 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(rawExchange({c.request}).startsWith(c.statusLine));
  }
  EXPECT_EQ(server.requests().size(), 1u);  // refused requests never reach the log
}

TEST_F(FakeCloudServerTest, WaitsForRequestsAndStopsCleanly) {
  server.setFunctionResult("f", {});
  server.setFault("/f", Fault::delay(10000));
  std::vector<QString> seen;
  server.setRequestObserver([&seen](const HttpRequest& r) { seen.push_back(r.path); });

  HttpRequestData request;
  request.method = "POST";
  request.url = QUrl(server.baseUrl() + "/f");
  request.headers = {{"Content-Type", "application/json"}};
  request.body = R"({"data":{}})";
  // The task starts at once and stays pending, because the answer is held for 10 seconds.
  auto pending = sendHttpRequest(&network, request, 10s);
  // The request is logged and the observer called on arrival, before the delay has passed, so this
  // wait ends early even though no answer exists yet.
  ASSERT_TRUE(server.waitForRequests(1, 2000));
  EXPECT_EQ(seen, std::vector<QString>{"/f"});
  server.stop();  // the held connection is closed, not answered
  EXPECT_THROW(runTask(std::move(pending)), HttpTransportError);
  EXPECT_FALSE(server.isListening());
}

}  // namespace
