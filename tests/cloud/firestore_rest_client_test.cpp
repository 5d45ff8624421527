// The document-store client against the fake store: requests, answers,
// errors and the polling streams.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cloud_test_support.h"

using cloud_test::CloudFixture;
using fake_cloud::Fault;
using fake_cloud::HttpRequest;
using fake_cloud::HttpResponse;
using nlohmann::ordered_json;
using testing_support::runTask;
using testing_support::waitUntil;
using namespace std::chrono_literals;

namespace {

// Drives the document-store client over HTTP against the fake server and checks both ends: the
// request that was sent and the value or exception that came back. The fixture signs up before
// each test, runTask blocks on a coroutine, and the fake store supplies data or expected
// timestamps. Faults set on a path replace the normal answer, which is how error bodies and
// failing polls are produced. The stream test runs on a manual clock, so polls happen when the
// test advances it; countingLoad is the scripted source for its first half.
QCoro::Task<int> countingLoad(int* calls) {
  const int n = ++*calls;
  // The second call fails after it has been counted, so the poll loop meets one load error between
  // good results.
  if (n == 2) throw std::runtime_error("caída");
  co_return n;
}

class FirestoreRestClientTest : public ::testing::Test, public CloudFixture {
protected:
  // Sign-up gives the identity the id token that the first test expects in the Authorization
  // header. It may also leave requests in the server's log, so tests that count requests clear it
  // first.
  void SetUp() override { signedUp(); }

  QString docs() const { return store->basePath(); }

  // Hands back the exception by value so that a test can check several of its members. An
  // exception of another type passes through. If the task succeeds, the failure is recorded and an
  // error with code 0 is returned, which lets the test run on to its own checks.
  FirestoreRestException failure(QCoro::Task<void> task) {
    try {
      runTask(std::move(task));
    } catch (const FirestoreRestException& error) {
      return error;
    }
    ADD_FAILURE() << "no FirestoreRestException";
    return {0, {}, {}};
  }
};

}  // namespace

TEST_F(FirestoreRestClientTest, WritesAndReadsBackUnderTheBearerToken) {
  // The values cover what is easily lost on the way: a whole double beside an integer, a list of
  // maps and an explicit null. The document id has a space, so the path needs escaping as well.
  const CloudMap data{{"total", 1500.0},
                      {"cantidad", 2},
                      {"cliente", "Consumidor final"},
                      {"anulada", false},
                      {"items", CloudList{CloudMap{{"prod", "Pan"}, {"cant", 2}}}},
                      {"nada", nullptr}};
  runTask(firestore.set(QStringLiteral("negocios/b1/historial_ventas/v 1"), data));
  // Copied, because the reads below replace the server's last request.
  const HttpRequest commit = *server.lastRequest();
  EXPECT_EQ(commit.path, docs() + ":commit");
  EXPECT_EQ(commit.header("Authorization"), "Bearer " + identity->lastIdToken().toUtf8());
  EXPECT_EQ(commit.header("Content-Type"), "application/json");

  const std::optional<CloudMap> read = runTask(firestore.get(QStringLiteral("negocios/b1/historial_ventas/v 1")));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, data);
  // The space goes out as %20 in the raw path, while the id read back below has the plain space
  // again.
  EXPECT_TRUE(server.lastRequest()->rawPath.endsWith("/negocios/b1/historial_ventas/v%201"));
  const std::optional<RestDoc> doc = runTask(firestore.getDocument(QStringLiteral("negocios/b1/historial_ventas/v 1")));
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->id, QStringLiteral("v 1"));
  EXPECT_EQ(doc->updateTime, store->document(QStringLiteral("negocios/b1/historial_ventas/v 1"))->updateTime);
}

TEST_F(FirestoreRestClientTest, AMissingDocumentIsNoneEvenWithAnHtmlPage) {
  EXPECT_EQ(runTask(firestore.get(QStringLiteral("negocios/nadie"))), std::nullopt);
  // The status alone decides: a 404 means no document whether its body is the store's JSON, an
  // HTML page or empty.
  server.setPrefixFault(docs() + "/negocios/html", Fault::status(HttpResponse::html("<html>Not Found</html>", 404)));
  EXPECT_EQ(runTask(firestore.get(QStringLiteral("negocios/html"))), std::nullopt);
  server.setPrefixFault(docs() + "/negocios/vacio", Fault::status(404, ""));
  EXPECT_EQ(runTask(firestore.get(QStringLiteral("negocios/vacio"))), std::nullopt);
  // Any other status still decodes first: an HTML 500 fails on its body.
  server.setPrefixFault(docs() + "/negocios/roto", Fault::status(HttpResponse::html("<html>Error</html>", 500)));
  EXPECT_THROW(runTask(firestore.get(QStringLiteral("negocios/roto"))), std::runtime_error);
}

TEST_F(FirestoreRestClientTest, ErrorAnswersBecomeExceptions) {
  // A must-exist update of a missing document.
  FirestoreRestException missing = failure(firestore.update(QStringLiteral("negocios/nadie"), CloudMap{{"a", 1}}));
  EXPECT_EQ(missing.code(), 404);
  EXPECT_TRUE(missing.isNotFound());
  EXPECT_EQ(missing.toString(), QStringLiteral("Firestore REST 404 NOT_FOUND: No document to update: ") +
                                    firestore.documentName(QStringLiteral("negocios/nadie")));

  // The same write is sent twice. The first creates the document, and the second finds it there
  // and is refused as a failed precondition.
  RestWrite create{QStringLiteral("negocios/b1"), CloudMap{{"a", 1}}};
  create.mustNotExist = true;
  runTask(firestore.commit({create}, 5s));
  EXPECT_TRUE(failure(firestore.commit({create}, 5s)).isPreconditionFailed());

  struct Case {
    const char* name;
    HttpResponse answer;
    int code;
    const char* status;
    const char* message;
  };
  // The error object may come bare or as the first element of a list, and both must be understood.
  // Without an error member the status falls back to UNKNOWN and the message to the HTTP reason
  // phrase, so a 503 with {} reads "Service Unavailable".
  const std::vector<Case> cases = {
      {"list-shaped",
       HttpResponse::json(ordered_json::array({{{"error", {{"status", "PERMISSION_DENIED"}, {"message", "no"}}}}}),
                          403),
       403, "PERMISSION_DENIED", "no"},
      {"no error member", HttpResponse::json(ordered_json::object(), 503), 503, "UNKNOWN", "Service Unavailable"},
      {"empty body", HttpResponse::text("", 500), 500, "UNKNOWN", "Internal Server Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Limited to one use, so a fault answers its own case and does not linger into the next.
    server.setFault(docs() + ":commit", Fault::status(c.answer).times(1));
    const FirestoreRestException error = failure(firestore.set(QStringLiteral("a/b"), CloudMap{{"x", 1}}));
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.status(), QString::fromLatin1(c.status));
    EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
  }
}

TEST_F(FirestoreRestClientTest, ATransformNestedWithoutMergeSendsNothing) {
  // Clears what sign-up logged. The write is rejected while it is being encoded, so the log must
  // still be empty afterwards.
  server.clearLog();
  EXPECT_THROW(runTask(firestore.set(QStringLiteral("a/b"), CloudMap{{"a", CloudMap{{"b", RestValue::increment(1)}}}})),
               std::invalid_argument);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(FirestoreRestClientTest, QueriesFilterOrderAndLimit) {
  // Odd numbers are pendiente and even ones aprobado: d1 and d3 against d2 and d4.
  for (int i = 1; i <= 4; ++i) {
    store->put(QStringLiteral("negocios/b1/dispositivos/d%1").arg(i),
               {{"estado", {{"stringValue", i % 2 ? "pendiente" : "aprobado"}}},
                {"n", {{"integerValue", std::to_string(i)}}}});
  }
  // Matches the filter but belongs to another business. It must not turn up below, which shows
  // that the query is bound to its parent document.
  store->put(QStringLiteral("negocios/b2/dispositivos/d9"), {{"estado", {{"stringValue", "pendiente"}}}});

  // The last argument asks for descending order, so d3 comes before d1.
  const auto one = runTask(firestore.query(QStringLiteral("negocios/b1/dispositivos"),
                                           {{QStringLiteral("estado"), QStringLiteral("EQUAL"), "pendiente"}},
                                           QStringLiteral("n"), true));
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0].id, QStringLiteral("d3"));
  EXPECT_EQ(one[1].id, QStringLiteral("d1"));
  const HttpRequest sent = *server.lastRequest();
  // The collection path is split in two: the parent document goes into the URL and the last
  // segment becomes the collectionId in "from".
  EXPECT_EQ(sent.path, docs() + "/negocios/b1:runQuery");
  const ordered_json& query = (*sent.json)["structuredQuery"];
  EXPECT_EQ(query["from"], ordered_json::parse(R"([{"collectionId":"dispositivos"}])"));
  // A single filter is sent bare; the AND wrapper appears from two filters on, as the next query
  // shows.
  EXPECT_EQ(query["where"].dump(),
            R"({"fieldFilter":{"field":{"fieldPath":"estado"},"op":"EQUAL","value":{"stringValue":"pendiente"}}})");
  EXPECT_EQ(query["orderBy"].dump(), R"([{"field":{"fieldPath":"n"},"direction":"DESCENDING"}])");
  EXPECT_FALSE(query.contains("limit"));

  // n >= 2 leaves d2, d3 and d4, the IN filter drops d3, and ascending order with a limit of 1
  // keeps d2.
  const auto two =
      runTask(firestore.query(QStringLiteral("negocios/b1/dispositivos"),
                              {{QStringLiteral("n"), QStringLiteral("GREATER_THAN_OR_EQUAL"), 2},
                               {QStringLiteral("estado"), QStringLiteral("IN"), CloudList{"aprobado", "otro"}}},
                              QStringLiteral("n"), false, 1));
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].id, QStringLiteral("d2"));
  EXPECT_EQ((*server.lastRequest()->json)["structuredQuery"]["where"]["compositeFilter"]["op"], "AND");
  EXPECT_EQ((*server.lastRequest()->json)["structuredQuery"]["limit"], 1);

  // A top-level collection has the documents root as its parent.
  EXPECT_EQ(runTask(firestore.query(QStringLiteral("vacia"))).size(), 0u);
  EXPECT_EQ(server.lastRequest()->path, docs() + ":runQuery");
}

TEST_F(FirestoreRestClientTest, ListsEveryPageAndTestsExistence) {
  // Zero padding makes the text order of the ids equal to their numeric order. At 300 a page, 650
  // documents need three requests: 300, 300 and 50.
  for (int i = 0; i < 650; ++i) {
    store->put(QStringLiteral("negocios/b1/historial_ventas/%1").arg(i, 4, 10, QLatin1Char('0')),
               ordered_json::object());
  }
  server.clearLog();
  const std::vector<RestDoc> all = runTask(firestore.list(QStringLiteral("negocios/b1/historial_ventas")));
  ASSERT_EQ(all.size(), 650u);
  EXPECT_EQ(all.front().id, QStringLiteral("0000"));
  EXPECT_EQ(all.back().id, QStringLiteral("0649"));
  ASSERT_EQ(server.requests().size(), 3u);
  EXPECT_EQ(server.requests()[0].queryValue("pageSize"), "300");
  EXPECT_FALSE(server.requests()[0].hasQuery("pageToken"));
  // The fake's page token is the number of documents already given, so the third request starts at
  // 600.
  EXPECT_EQ(server.requests()[2].queryValue("pageToken"), "600");
  EXPECT_TRUE(runTask(firestore.list(QStringLiteral("negocios/b1/nada"))).empty());

  server.clearLog();
  EXPECT_TRUE(runTask(firestore.existingIds(QStringLiteral("negocios/b1/historial_ventas"), {})).isEmpty());
  EXPECT_TRUE(runTask(firestore.existingIds(QStringLiteral("x"), {})).isEmpty());
  EXPECT_TRUE(server.requests().empty()) << "no ids, no request";
  // One id exists and one does not; the missing one is left out of the set and is no error.
  const QSet<QString> found = runTask(firestore.existingIds(QStringLiteral("negocios/b1/historial_ventas"),
                                                            {QStringLiteral("0001"), QStringLiteral("9999")}));
  EXPECT_EQ(found, QSet<QString>{QStringLiteral("0001")});
  EXPECT_EQ(server.lastRequest()->path, docs() + ":batchGet");
}

TEST_F(FirestoreRestClientTest, PollKeepsGoingThroughFailuresAndWatchEmitsOnlyChanges) {
  int calls = 0;
  std::vector<int> seen;
  // The four loads run as follows: 1 is delivered, 2 throws in the loader, 3 throws in the
  // listener, and 4 is delivered. Neither kind of exception may end the loop.
  auto stream = firestore.poll<int>([&calls] { return countingLoad(&calls); }, 1000ms);
  QObject context;
  stream->listen(&context, [&seen](const int& n) {
    if (n == 3) throw std::runtime_error("no se pudo emitir");
    seen.push_back(n);
  });
  EXPECT_EQ(seen, std::vector<int>{1}) << "the first call at once";
  // Advanced one interval at a time, so that each step lets one more poll run.
  for (int i = 0; i < 3; ++i) clock.advance(1000);
  EXPECT_EQ(seen, (std::vector<int>{1, 4}));
  stream->cancel();
  clock.advance(5000);
  // Five more intervals pass after the cancel and the loader is not called again.
  EXPECT_EQ(calls, 4);

  // An interval longer than the request limit: the next due timer is the
  // stream's pause exactly when no request is in flight.
  const QString path = QStringLiteral("negocios/b1/dispositivos/d1");
  std::vector<std::optional<CloudMap>> emitted;
  auto watch = firestore.watch(path, 20s);
  auto idle = [this] { return waitUntil([this] { return clock.msUntilNextTimer() == 20'000; }); };
  // Fires the pause and then waits for the next one to be set, which happens after the request has
  // finished. Checking emitted any earlier could see the state before the answer.
  auto nextPoll = [&] {
    clock.advance(20'000);
    return idle();
  };
  watch->listen(&context, [&emitted](const std::optional<CloudMap>& fields) { emitted.push_back(fields); });
  ASSERT_TRUE(idle());
  // A missing document is a value in its own right: the first poll emits nullopt, and the next one
  // stays silent because nothing has changed.
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0], std::nullopt);
  ASSERT_TRUE(nextPoll());
  EXPECT_EQ(emitted.size(), 1u) << "still missing: nothing new";
  store->put(path, {{"estado", {{"stringValue", "pendiente"}}}});
  ASSERT_TRUE(nextPoll());
  ASSERT_EQ(emitted.size(), 2u);
  EXPECT_EQ(emitted[1], (CloudMap{{"estado", "pendiente"}}));
  ASSERT_TRUE(nextPoll());
  EXPECT_EQ(emitted.size(), 2u);
  // One poll gets a 500. It emits nothing and the loop sets its pause again, so nextPoll still
  // succeeds; the change stored after it is picked up by the following poll.
  server.setPrefixFault(docs() + "/negocios", Fault::status(500, "{}").times(1));
  ASSERT_TRUE(nextPoll());
  store->put(path, {{"estado", {{"stringValue", "aprobado"}}}});
  ASSERT_TRUE(nextPoll());
  ASSERT_EQ(emitted.size(), 3u);
  EXPECT_EQ(emitted[2], (CloudMap{{"estado", "aprobado"}}));
  EXPECT_TRUE(watch->isActive());
  watch->cancel();
  clock.advance(20'000);  // the loop sees it and ends
}
