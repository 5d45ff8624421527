/*
 * These tests run a CallableFunctionClient against a fake HTTP server and check both sides of each
 * exchange: what the server logged and what the caller got back. The fixture starts the server
 * before a client is built, because the client takes its base URL from it. Calls are coroutines,
 * and runTask drives them until they give a value or rethrow. Failures fall into separate groups,
 * which the tests keep apart: an error answer from the function, a time-out, a broken connection,
 * a missing configuration and bad arguments.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <nlohmann/json.hpp>

#include "base/config/not_configured_error.h"
#include "services/cloud/callable_function_client.h"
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

// The token is taken by value, so the coroutine frame holds its own copy and the task does not
// depend on the lambda that started it.
QCoro::Task<std::optional<QString>> fixedToken(std::optional<QString> token) { co_return token; }

// The returned provider can be called repeatedly. Each call copies the captured token into a new
// task, so one client can make several calls with the same answer.
CallableFunctionClient::IdTokenProvider tokenProvider(std::optional<QString> token) {
  return [token] { return fixedToken(token); };
}

class CallableFunctionClientTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(server.start()); }

  std::unique_ptr<CallableFunctionClient> makeClient(std::optional<QString> token = QStringLiteral("tok-1")) {
    return std::make_unique<CallableFunctionClient>(server.functionsBaseUrl(), tokenProvider(token), &network);
  }

  // The client lives only for this one call. That is enough because runTask returns after the task
  // has finished, and an exception from the call passes through to the test.
  ordered_json call(const QString& name, ordered_json data = ordered_json::object(),
                    std::chrono::milliseconds timeout = 5s) {
    auto client = makeClient();
    return runTask(client->call(name, std::move(data), timeout));
  }

  // Runs a call that must fail with CallableFunctionException and hands back the exception.
  CallableFunctionException callFailing(const QString& name) {
    try {
      call(name);
    } catch (const CallableFunctionException& error) {
      return error;
    }
    // ADD_FAILURE records the failure without leaving the function, which FAIL could not do here
    // because the function returns a value. The empty exception below only satisfies the return
    // type.
    ADD_FAILURE() << "no CallableFunctionException";
    return {"", ""};
  }

  QNetworkAccessManager network;
  FakeCloudServer server;
};

TEST_F(CallableFunctionClientTest, PostsDataUnderBearerTokenAndAnswersResult) {
  server.function("reportAppInfo", [](const ordered_json& data, const HttpRequest&) {
    return HttpResponse::callableResult({{"ok", true}, {"echo", data.at("clientId")}});
  });

  ordered_json data = ordered_json::object();
  data["clientId"] = "c-9";
  data["appVersion"] = "1.2.3";
  data["appBuild"] = 7;
  // The key "z" comes before "a" on purpose: a JSON type that sorts its keys would swap them and
  // fail the body comparison below. The "ñ" checks that text travels as UTF-8 and not as an escape
  // sequence.
  data["nested"] = {{"z", 1}, {"a", "ñ"}};
  const ordered_json result = call("reportAppInfo", data);

  EXPECT_EQ(result, (ordered_json{{"ok", true}, {"echo", "c-9"}}));
  ASSERT_EQ(server.requests().size(), 1u);
  const HttpRequest& sent = server.requests().front();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.path, "/reportAppInfo");
  EXPECT_EQ(sent.header("content-type"), "application/json");
  EXPECT_EQ(sent.header("Authorization"), "Bearer tok-1");
  // Exactly one member, "data", holding the map with its keys in the caller's order.
  EXPECT_EQ(sent.body.toStdString(),
            R"({"data":{"clientId":"c-9","appVersion":"1.2.3","appBuild":7,"nested":{"z":1,"a":"ñ"}}})");
}

TEST_F(CallableFunctionClientTest, WithoutTokenTheRequestGoesOutWithoutAuthorization) {
  server.setFunctionResult("f", {{"ok", true}});
  // There are three ways to have no token: a default-constructed provider, one that yields no
  // value and one that yields a null string. All must leave the header out rather than send
  // "Bearer" with nothing after it.
  const std::vector<CallableFunctionClient::IdTokenProvider> providers = {{},
                                                                          tokenProvider(std::nullopt),
                                                                          tokenProvider(QString())};
  for (const auto& provider : providers) {
    // The log is shared by the three rounds, so it is emptied to let the size check of 1 hold in
    // each.
    server.clearLog();
    CallableFunctionClient client(server.functionsBaseUrl(), provider, &network);
    EXPECT_EQ(runTask(client.call("f", ordered_json::object())), (ordered_json{{"ok", true}}));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(server.requests().front().hasHeader("Authorization"));
  }
}

TEST_F(CallableFunctionClientTest, ErrorAnswersBecomeCallableFunctionException) {
  struct Case {
    const char* name;
    HttpResponse answer;
    QString status;
    QString message;
  };
  // A JSON object without a usable error status gives "unknown", and without a usable message it
  // gives a text with the HTTP code. For example, "errorText" holds a string under "error", so
  // neither part can be read and 403 shows up in the message. A body that is not a JSON object, or
  // is not labelled as JSON, counts as an invalid answer even with code 200.
  const std::vector<Case> cases = {
      {"internal", HttpResponse::callableError("INTERNAL", "x"), "INTERNAL", "x"},
      {"denied", HttpResponse::callableError("PERMISSION_DENIED", "Sin permiso"), "PERMISSION_DENIED", "Sin permiso"},
      {"noError", HttpResponse::json(ordered_json::object(), 500), "unknown", "Error del servidor (500)."},
      {"errorText", HttpResponse::json({{"error", "boom"}}, 403), "unknown", "Error del servidor (403)."},
      {"noMessage", HttpResponse::json({{"error", {{"status", "NOT_FOUND"}}}}, 404), "NOT_FOUND",
       "Error del servidor (404)."},
      {"htmlPage", HttpResponse::html("<html>Bad gateway</html>", 502), "unknown",
       "Respuesta inválida del servidor (502)."},
      {"okNotJson", HttpResponse::text("ok", 200), "unknown", "Respuesta inválida del servidor (200)."},
      {"jsonCalledHtml", HttpResponse::text(R"({"result": 1})", 200, "text/html"), "unknown",
       "Respuesta inválida del servidor (200)."},
      {"okJsonList", HttpResponse::json({1, 2}, 200), "unknown", "Respuesta inválida del servidor (200)."},
      {"noContent", HttpResponse::text("", 204), "unknown", "Respuesta inválida del servidor (204)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler keeps its own copy of the answer, and each case gets its own path, so an earlier
    // route cannot answer for a later case.
    server.route(QStringLiteral("/") + c.name, [answer = c.answer](const HttpRequest&) { return answer; });
    const CallableFunctionException error = callFailing(c.name);
    EXPECT_EQ(error.status(), c.status);
    EXPECT_EQ(error.message(), c.message);
    EXPECT_EQ(QString::fromUtf8(error.what()), c.status + " - " + c.message);
  }
  // A function that does not exist answers the platform's 404 page.
  EXPECT_EQ(callFailing("missingFunction").message(), "Respuesta inválida del servidor (404).");
}

TEST_F(CallableFunctionClientTest, ResultIsAnObjectOrEmpty) {
  // A null or absent "result" reads as an empty object, while a list or a number is refused. The
  // routes send raw JSON so that the test controls the whole body.
  server.route("/nullResult", [](const HttpRequest&) { return HttpResponse::json({{"result", nullptr}}); });
  server.route("/noResult", [](const HttpRequest&) { return HttpResponse::json({{"other", 1}}); });
  server.route("/listResult", [](const HttpRequest&) { return HttpResponse::json({{"result", {1, 2}}}); });
  server.route("/numberResult", [](const HttpRequest&) { return HttpResponse::json({{"result", 5}}); });

  EXPECT_EQ(call("nullResult"), ordered_json::object());
  EXPECT_EQ(call("noResult"), ordered_json::object());
  for (const char* name : {"listResult", "numberResult"}) {
    SCOPED_TRACE(name);
    // The handler order matters: CallableFunctionException is caught first, so it is reported even
    // if it is also a runtime_error. Only some other runtime_error passes quietly.
    try {
      call(name);
      ADD_FAILURE() << "a result that is not a map was accepted";
    } catch (const CallableFunctionException&) {
      ADD_FAILURE() << "a wrong result type is not an error answer of the function";
    } catch (const std::runtime_error&) {
    }
  }
}

TEST_F(CallableFunctionClientTest, TimeLimitAbortsTheCall) {
  server.setFunctionResult("slow", {{"ok", true}});
  // The answer is held for 5000 ms while the call allows 150 ms. The elapsed bound of 3000 ms lies
  // between them, so a client that waited for the answer would fail, yet a slow machine has room.
  server.setFault("/slow", Fault::delay(5000));
  QElapsedTimer elapsed;
  elapsed.start();
  try {
    call("slow", ordered_json::object(), 150ms);
    ADD_FAILURE() << "no time-out";
  } catch (const HttpTimeoutError& error) {
    EXPECT_EQ(error.limit(), 150ms);
  }
  EXPECT_LT(elapsed.elapsed(), 3000);
}

TEST_F(CallableFunctionClientTest, DroppedConnectionIsATransportError) {
  int applied = 0;
  server.function("drop", [](const ordered_json&, const HttpRequest&) { return HttpResponse::callableResult({}); });
  // The counter shows whether the handler ran. A plain drop closes the connection without an
  // answer, while applyThenDrop runs the handler first, so the caller cannot tell from the error
  // whether the work was done.
  server.function("applied", [&applied](const ordered_json&, const HttpRequest&) {
    ++applied;
    return HttpResponse::callableResult({});
  });
  server.setFault("/drop", Fault::drop());
  server.setFault("/applied", Fault::applyThenDrop());

  EXPECT_THROW(call("drop"), HttpTransportError);
  EXPECT_THROW(call("applied"), HttpTransportError);
  // The effect happened although the caller saw a failure, and a POST is never sent twice.
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(server.requestCount("/drop"), 1);
  EXPECT_EQ(server.requestCount("/applied"), 1);
}

TEST_F(CallableFunctionClientTest, RefusedConnectionIsATransportError) {
  // The URL is read while the server still listens. After stop() the client aims at an address
  // where nothing accepts connections.
  const QString base = server.functionsBaseUrl();
  server.stop();
  CallableFunctionClient client(base, tokenProvider(std::nullopt), &network);
  EXPECT_THROW(runTask(client.call("f", ordered_json::object(), 2s)), HttpTransportError);
}

TEST_F(CallableFunctionClientTest, BaseUrlAndArgumentsAreCheckedBeforeSending) {
  server.setFunctionResult("f", {{"ok", true}});
  // The extra slash must not double up: the logged path is "/f", not "//f". Null data is accepted
  // too and goes out as an empty object.
  CallableFunctionClient slashed(server.functionsBaseUrl() + "/", {}, &network);
  EXPECT_EQ(runTask(slashed.call("f", nullptr)), (ordered_json{{"ok", true}}));
  EXPECT_EQ(server.requests().back().path, "/f");
  EXPECT_EQ(server.requests().back().body, R"({"data":{}})");
  server.clearLog();

  CallableFunctionClient unconfigured(QString(), {}, &network);
  // Nothing configured is not a network failure.
  EXPECT_THROW(runTask(unconfigured.call("f", ordered_json::object())), NotConfiguredError);
  auto client = makeClient();
  // Data must be an object, so an array is refused with invalid_argument. The byte 0xff is not
  // valid UTF-8, so turning the next call's data into JSON text throws type_error.
  EXPECT_THROW(runTask(client->call("f", ordered_json::array({1}))), std::invalid_argument);
  EXPECT_THROW(runTask(client->call("f", {{"bad", std::string("\xff")}})), nlohmann::json::type_error);
  // The log was cleared after the successful call, so an empty log covers all three failures
  // above.
  EXPECT_TRUE(server.requests().empty());
}

// Both calls start before either is awaited, since a QCoro task runs at once up to its first
// suspension. The client pointer is not used after that point. The fast call is awaited first, but
// the pair is returned as slow, then fast.
QCoro::Task<std::pair<ordered_json, ordered_json>> overlapping(CallableFunctionClient* client) {
  auto slow = client->call("slow", {{"n", 1}});
  auto fast = client->call("fast", {{"n", 2}});
  ordered_json fastResult = co_await std::move(fast);
  ordered_json slowResult = co_await std::move(slow);
  co_return std::make_pair(slowResult, fastResult);
}

TEST_F(CallableFunctionClientTest, OverlappingCallsKeepTheirOwnAnswersAndOutliveTheClient) {
  for (const char* name : {"slow", "fast"}) {
    server.function(name, [](const ordered_json& data, const HttpRequest&) {
      return HttpResponse::callableResult({{"n", data.at("n")}});
    });
  }
  server.setFault("/slow", Fault::delay(40));
  auto client = makeClient();
  auto task = overlapping(client.get());
  // By now both calls are under way, so destroying the client shows that a running call keeps what
  // it needs by itself. With the slow answer delayed by 40 ms, the values 1 and 2 would reveal
  // swapped answers.
  client.reset();
  const auto [slow, fast] = runTask(std::move(task));
  EXPECT_EQ(slow, (ordered_json{{"n", 1}}));
  EXPECT_EQ(fast, (ordered_json{{"n", 2}}));
}

}  // namespace
