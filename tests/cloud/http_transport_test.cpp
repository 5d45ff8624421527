// A call cut off by its time limit on a test clock while the body is still
// arriving: the caller gets the timeout once, and the reply's later network
// events find nothing of the finished call to wake.

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QFile>
#include <QTimer>

#include <unistd.h>

#include "base/time/virtual_time_source.h"
#include "services/cloud/callable_function_client.h"
#include "services/cloud/http_transport.h"
#include "support/async_test.h"
#include "support/event_loop.h"
#include "support/fake_cloud/fake_cloud_server.h"

using fake_cloud::FakeCloudServer;
using testing_support::runTask;
using testing_support::waitUntil;
using namespace std::chrono_literals;

namespace {

// Tells when the body of the latest reply began to arrive.
class WatchedNetwork : public QNetworkAccessManager {
public:
  QPointer<QNetworkReply> last;
  bool bodyArriving = false;

protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, data);
    last = reply;
    bodyArriving = false;
    connect(reply, &QNetworkReply::readyRead, this, [this] { bodyArriving = true; });
    return reply;
  }
};

// How a call ended, shared with the test: the call can outlive a test that an ASSERT ends.
struct CallEnds {
  int timeouts = 0;
  int ends = 0;
};

QCoro::Task<void> call(QNetworkAccessManager* network, HttpRequestData request, TimeSource* clock,
                       std::shared_ptr<CallEnds> out) {
  try {
    auto sending = sendHttpRequest(network, std::move(request), 1000ms, clock);
    co_await std::move(sending);
  } catch (const HttpTimeoutError&) {
    ++out->timeouts;
  }
  ++out->ends;
}

TEST(HttpTransport, ACallAbortedMidReplyByATestClockEndsOnceAndLeavesTheManagerSound) {
  FakeCloudServer server;
  server.setTimeSource(&TimeSource::system());
  ASSERT_TRUE(server.start());
  const qint64 size = 4 * 1024 * 1024;
  fake_cloud::DownloadOptions options;
  options.stallAfter = size / 2;  // half the body, then the connection stays open
  server.serveGeneratedDownload(
      "/big", size, [](qint64, qint64 length) { return QByteArray(int(length), 'x'); }, options);
  server.serveBytes("/small", "ok", "text/plain");

  VirtualTimeSource clock;
  WatchedNetwork network;
  HttpRequestData request;
  request.method = "GET";
  request.url = QUrl(server.baseUrl() + "/big");
  request.maxAnswerBytes = size;
  const auto ended = std::make_shared<CallEnds>();
  testing_support::start(call(&network, request, &clock, ended));
  ASSERT_TRUE(waitUntil([&] { return network.bodyArriving; }));
  clock.advance(1000);  // the limit aborts the reply while its body comes in
  ASSERT_TRUE(waitUntil([&] { return ended->ends == 1; }));
  EXPECT_EQ(ended->timeouts, 1);
  // What the aborted reply still has queued is delivered, then the reply goes.
  ASSERT_TRUE(waitUntil([&] { return network.last.isNull(); }));
  EXPECT_EQ(ended->ends, 1);

  // The same manager serves the next call.
  request.url = QUrl(server.baseUrl() + "/small");
  const HttpResponseData answer = runTask(sendHttpRequest(&network, request, 5s, &clock));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "ok");
}

// The process's resident memory, in bytes.
qint64 residentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// Why the call was refused ("" when it was not).
QCoro::Task<QString> callRecording(const CallableFunctionClient* client, QString name) {
  try {
    auto calling = client->call(name, nlohmann::ordered_json::object(), 60s);
    co_await std::move(calling);
  } catch (const HttpAnswerRefusedError& e) {
    co_return e.reason();
  } catch (const std::exception& e) {
    co_return QStringLiteral("other: ") + QString::fromUtf8(e.what());
  }
  co_return QString();
}

TEST(HttpTransport, AnAnswerOverTheCallsLimitIsRefusedWhileItArrivesWithMemoryBounded) {
  FakeCloudServer server;
  server.setTimeSource(&TimeSource::system());
  ASSERT_TRUE(server.start());
  const qint64 fifty = 50ll * 1024 * 1024;
  const struct {
    const char* name;
    qint64 size;
    bool declared;
  } cases[] = {
      {"fiftyDeclared", fifty, true},
      {"fiftyUndeclared", fifty, false},
      {"unending", qint64(1) << 50, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake_cloud::StreamedBody body;
    body.size = c.size;
    body.declareLength = c.declared;
    body.bytesAt = [](qint64, qint64 length) { return QByteArray(int(length), ' '); };
    server.route(QStringLiteral("/") + c.name, [body](const fake_cloud::HttpRequest&) {
      return fake_cloud::HttpResponse::stream(body, "application/json");
    });
    CallableFunctionClient client(server.functionsBaseUrl());
    const qint64 before = residentBytes();
    qint64 peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentBytes()); });
    sampler.start(2);
    const auto running = testing_support::start(callRecording(&client, QString::fromLatin1(c.name)));
    ASSERT_TRUE(waitUntil([&] { return running->done; }, 60000));
    sampler.stop();
    EXPECT_EQ(running->value, HttpAnswerRefusedError::kTooLarge);
    // Never much more than the call's limit held, whatever the server sends:
    // below the 50 MB a reader holding the whole body would need, with room for
    // what the sanitizer's quarantine keeps of the freed chunks on a busy machine
    // (34 MB was seen at twice the cores).
    EXPECT_LT(peak - before, 11 * CallableFunctionClient::kMaxAnswerBytes) << (peak - before);
  }
}

TEST(HttpTransport, ASuccessfulAnswerThatIsNotJsonIsRefusedWhereJsonIsExpected) {
  FakeCloudServer server;
  ASSERT_TRUE(server.start());
  const QByteArray body = R"({"ok": 1})";
  // Content-Type of a 200 answer, empty for none at all; whether it is read as JSON.
  const std::vector<std::pair<QByteArray, bool>> cases = {
      {"text/html; charset=utf-8", false},
      {"", false},
      {"text/plain", false},
      {"json", false},
      {"application/json", true},
      {"Application/JSON; charset=utf-8", true},
      {"application/problem+json", true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const QByteArray type = cases[i].first;
    server.route(QStringLiteral("/case%1").arg(i), [type, body](const fake_cloud::HttpRequest&) {
      fake_cloud::HttpResponse response;
      response.body = body;
      if (!type.isEmpty()) response.headers.append({"Content-Type", type});
      return response;
    });
  }
  server.route(QStringLiteral("/gone"),
               [](const fake_cloud::HttpRequest&) { return fake_cloud::HttpResponse::html("<html>no</html>", 404); });
  QNetworkAccessManager network;
  const auto send = [&](const QString& path) {
    HttpRequestData request;
    request.url = QUrl(server.baseUrl() + path);
    request.expectJson = true;
    return runTask(sendHttpRequest(&network, request, 10s));
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& [type, json] = cases[i];
    SCOPED_TRACE(type.isEmpty() ? "(no Content-Type)" : type.constData());
    try {
      EXPECT_EQ(send(QStringLiteral("/case%1").arg(i)).body, body);
      EXPECT_TRUE(json) << "read as JSON";
    } catch (const HttpAnswerRefusedError& e) {
      EXPECT_FALSE(json) << "refused";
      EXPECT_EQ(e.reason(), HttpAnswerRefusedError::kNotJson);
    }
  }
  // An error status keeps its page (its status is the answer).
  EXPECT_EQ(send(QStringLiteral("/gone")).status, 404);
}

}  // namespace
