// The support chat's records and service against the fake cloud: reading the
// documents, the callables' failure texts, the pending-close queue, the
// polled messages and the conversation queries.

#include <nlohmann/json.hpp>

#include "services/support/remote_support_service.h"
#include "services/update/app_version_service.h"
#include "support_chat_fixture.h"
#include "support/scoped_clock.h"

using namespace support_chat_test;
using fake_cloud::Fault;
using fake_cloud::HttpResponse;
using nlohmann::ordered_json;

namespace {

// Nanos default to zero, so the stored instant in milliseconds is exactly seconds times 1000,
// which the checks on toMSecsSinceEpoch() rely on.
CloudTimestamp stampAt(qint64 seconds, int nanos = 0) { return CloudTimestamp{seconds, nanos}; }

// Adds nothing to the fixture and only gives these cases a suite of their own. runTask() sees a
// call through to its result; startTask() leaves it running, for the cases that must move the
// virtual clock or send something else before the call can end.
class SupportChatServiceTest : public SupportChatFixture {};

// The records on a virtual clock, for the times they stamp.
class SupportChatRecordsTest : public ::testing::Test {
protected:
  // Declared before scope, which is built from it: members are destroyed in reverse order, so the
  // clock outlives the scope that refers to it.
  VirtualTimeSource clock;
  testing_support::ScopedClock scope{clock};
};

}  // namespace

TEST_F(SupportChatRecordsTest, ReadsChatDocuments) {
  // Only status is stored here, so the checks that follow show what each missing field falls back
  // to.
  const SupportChat only = SupportChat::fromData(QStringLiteral("c1"), CloudMap{{"status", "active"}});
  EXPECT_EQ(only.id, QStringLiteral("c1"));
  EXPECT_TRUE(only.clientName.isEmpty());
  EXPECT_TRUE(only.problem.isEmpty());
  EXPECT_TRUE(only.lastMessage.isEmpty());
  EXPECT_EQ(only.unreadClient, 0);
  EXPECT_FALSE(only.contactLeft);
  EXPECT_EQ(only.tag(), QString());
  EXPECT_TRUE(only.isOpen());

  struct TagCase {
    // A CloudValue rather than an integer, so one table can hold both whole and fractional
    // numbers.
    CloudValue number;
    QString tag;
  };
  // The tag pads to four digits but never cuts: 42 gives #0042 and 12345 stays whole. A stored 7.9
  // loses its fraction and reads as 7.
  for (const TagCase& c :
       {TagCase{7, "#0007"}, TagCase{42, "#0042"}, TagCase{12345, "#12345"}, TagCase{7.9, "#0007"}}) {
    EXPECT_EQ(SupportChat::fromData("c", CloudMap{{"number", c.number}}).tag(), c.tag)
        << c.number.toText().toStdString();
  }
  EXPECT_EQ(SupportChat::fromData("c", CloudMap{{"unreadClient", 2.9}}).unreadClient, 2);

  struct OpenCase {
    // nullopt stands for a document with no status field at all, which is not the same as an
    // unknown status.
    std::optional<QString> status;
    bool open;
  };
  // A missing status counts as open, while a status the client does not know, such as "archivada",
  // counts as ended.
  for (const OpenCase& c : {OpenCase{std::nullopt, true}, OpenCase{"waiting", true}, OpenCase{"active", true},
                            OpenCase{"missed", false}, OpenCase{"closed", false}, OpenCase{"archivada", false}}) {
    CloudMap data;
    if (c.status) data.set("status", *c.status);
    EXPECT_EQ(SupportChat::fromData("c", data).isOpen(), c.open) << c.status.value_or("none").toStdString();
  }

  // Timestamps become local times; anything else in a time field is none;
  // contactLeft only when stored true.
  const SupportChat timed = SupportChat::fromData(
      "c", CloudMap{{"createdAt", stampAt(1700000000)}, {"expiresAt", "mañana"}, {"contactLeft", "true"}});
  // Stops the test here if the time is missing, since the next lines dereference the optional.
  ASSERT_TRUE(timed.createdAt.has_value());
  EXPECT_EQ(timed.createdAt->toMSecsSinceEpoch(), 1700000000000LL);
  EXPECT_EQ(timed.createdAt->timeSpec(), Qt::LocalTime);
  EXPECT_FALSE(timed.expiresAt.has_value());
  EXPECT_FALSE(timed.contactLeft);

  // A text or number field of another kind fails the whole reading.
  EXPECT_THROW(SupportChat::fromData("c", CloudMap{{"status", 3}}), std::invalid_argument);
  // A number field takes a fraction, as 7.9 did above, but text is refused rather than read as
  // zero.
  EXPECT_THROW(SupportChat::fromData("c", CloudMap{{"number", "siete"}}), std::invalid_argument);
  EXPECT_THROW(SupportChatMessage::fromData("m", CloudMap{{"text", true}}), std::invalid_argument);

  // With only its text stored, a message reads as a plain text line from the system, without time
  // or name.
  const SupportChatMessage bare = SupportChatMessage::fromData("m1", CloudMap{{"text", "hola"}});
  EXPECT_EQ(bare.by, QStringLiteral("system"));
  EXPECT_EQ(bare.type, QStringLiteral("text"));
  EXPECT_FALSE(bare.at.has_value());
  EXPECT_FALSE(bare.name.has_value());
}

TEST_F(SupportChatRecordsTest, WithStatusKeepsOrStampsTheClosingTime) {
  // agentName is set only to show that withStatus() carries the other fields over into the copy.
  const SupportChat open = SupportChat::fromData("c", CloudMap{{"status", "active"}, {"agentName", "Ana"}});
  const SupportChat closed = open.withStatus("closed");
  EXPECT_EQ(closed.status, QStringLiteral("closed"));
  EXPECT_EQ(closed.agentName, open.agentName);
  ASSERT_TRUE(closed.closedAt.has_value());
  // Exact equality works because the virtual clock stands still between withStatus() and this
  // line.
  EXPECT_EQ(*closed.closedAt, clock.localNow());

  // The closing time is already stored, so closing again must keep 1600000000 s and not stamp the
  // current time over it.
  const SupportChat already = SupportChat::fromData("c", CloudMap{{"closedAt", stampAt(1600000000)}});
  EXPECT_EQ(already.withStatus("closed").closedAt->toMSecsSinceEpoch(), 1600000000000LL);
}

TEST_F(SupportChatServiceTest, StartsAConversationWithTheInstallationFirst) {
  // The identity must exist before the start, because the stored chat is checked for this uid as
  // its deviceUid.
  signedUp();
  const QString id = runTask(chatService.start("  Marta ", " La impresora no imprime  "));
  EXPECT_EQ(id, support->lastChatId());
  // ordered_json keeps the keys in the order they were sent, so begin() is the first key on the
  // wire. A plain json object would sort them by name and put appVersion ahead of clientId.
  const ordered_json& payload = support->starts().back();
  // At least five keys: clientId, name, problem, platform and appVersion. More may be added
  // without breaking the test.
  ASSERT_GE(payload.size(), 5u);
  EXPECT_EQ(payload.begin().key(), "clientId");
  EXPECT_EQ(payload["clientId"], "inst-1");
  EXPECT_EQ(payload["name"], "Marta");
  EXPECT_EQ(payload["problem"], "La impresora no imprime");
  EXPECT_EQ(payload["platform"], AppVersionService::kPlatform);
  EXPECT_TRUE(payload.contains("appVersion"));
  EXPECT_EQ(support->chatField(id, "deviceUid"), uid().toStdString());
  EXPECT_TRUE(logText().contains(QStringLiteral("💬 [Chat soporte] Conversación iniciada (") + id + ")"));

  // Before start-up has read the identifier the key goes as null.
  InstallationId::clear();
  runTask(chatService.typing(id));
  EXPECT_TRUE(support->actions().back()["clientId"].is_null());
}

TEST_F(SupportChatServiceTest, AnAnswerWithoutRequestIdFailsWithoutALogLine) {
  support->omitRequestId = true;
  EXPECT_EQ(supportFailure(chatService.start("Marta", "Sin papel")), SupportChatService::kNoRequestId);
  // The line that announces a started conversation carries its id, so an answer without one must
  // not produce it.
  EXPECT_FALSE(logText().contains(QStringLiteral("Conversación iniciada")));
}

TEST_F(SupportChatServiceTest, EveryCallFailureBecomesOneSentence) {
  support->putChat("c1", {{"status", "active"}});
  struct Case {
    const char* name;
    Fault fault;
    QString message;
    // How far the virtual clock must move before the failure shows; zero where the failure comes
    // from the server's side by itself.
    qint64 advanceMs;
  };
  // One case for each way a call can fail. The 60 s delay outlasts the 30 s limit, so the client
  // gives up first. A callable error passes the service's own sentence on, while a body that is
  // not JSON is reported with its HTTP status, here 502.
  const std::vector<Case> cases = {
      {"silencio de 30 s", Fault::delay(60000), SupportChatService::kNoAnswer, 30000},
      {"conexión cortada", Fault::drop(), SupportChatService::kNoConnection, 0},
      {"error del servicio",
       Fault::status(HttpResponse::callableError("failed-precondition", "La conversación ya terminó.")),
       QStringLiteral("La conversación ya terminó."), 0},
      {"respuesta sin JSON", Fault::status(502, "<html>Bad gateway</html>", "text/html"),
       QStringLiteral("Respuesta inválida del servidor (502)."), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.setFault(actionsPath(), c.fault);
    // Started rather than run to its end: in the first case the call would never finish without
    // the clock moves below.
    auto sending = startTask(chatService.send("c1", "hola"));
    if (c.advanceMs) {
      // The answer never comes: with the request out, one step to just before
      // the call's time limit, then past it.
      ASSERT_TRUE(waitFor([&] { return requestsInFlight() > 0; }));
      // 29 000 ms pass with the call still waiting; the 1 000 ms that follow bring it to exactly
      // 30 000.
      advance(c.advanceMs - 1000, c.advanceMs - 1000);
      EXPECT_FALSE(sending->done);
      advance(1000);
    }
    ASSERT_TRUE(waitFor([&] { return sending->done; }));
    // Must stop here if there is no error, since rethrowing a null exception_ptr is undefined
    // behaviour.
    ASSERT_TRUE(sending->error);
    try {
      std::rethrow_exception(sending->error);
    } catch (const SupportException& error) {
      EXPECT_EQ(error.message(), c.message);
    } catch (...) {
      ADD_FAILURE() << "not a SupportException";
    }
    // Removes this case's fault so the next one meets only its own.
    server.clearFaults();
  }
}

TEST_F(SupportChatServiceTest, ActionsSendTheirOwnKeys) {
  support->putChat("c1", {{"status", "active"}});
  runTask(chatService.send("c1", "  hola  "));
  runTask(chatService.rate("c1", 4));
  runTask(chatService.leaveContact("c1", "8888-0000"));
  const auto& a = support->actions();
  ASSERT_EQ(a.size(), 3u);
  // Comparing ordered_json checks the key order as well as the values, and an extra key would fail
  // too. The text goes out trimmed.
  EXPECT_EQ(a[0], (ordered_json{{"clientId", "inst-1"}, {"requestId", "c1"}, {"action", "send"}, {"text", "hola"}}));
  // rate() was called without a comment, yet the key is still sent, as empty text.
  EXPECT_EQ(
      a[1],
      (ordered_json{{"clientId", "inst-1"}, {"requestId", "c1"}, {"action", "rate"}, {"rating", 4}, {"comment", ""}}));
  EXPECT_EQ(a[2]["contact"], "8888-0000");
  EXPECT_EQ(support->chatField("c1", "rating"), 4);
  EXPECT_EQ(support->chatField("c1", "contactLeft"), true);
}

TEST_F(SupportChatServiceTest, CloseOrQueueQueuesOnceAndLogs) {
  support->putChat("c1", {{"status", "active"}});
  // True means the close was delivered, so nothing is left in the queue.
  EXPECT_TRUE(runTask(chatService.closeOrQueue("c1")));
  EXPECT_EQ(support->chatField("c1", "status"), "closed");
  EXPECT_TRUE(queue().isEmpty());

  server.setFault(actionsPath(), Fault::drop());
  EXPECT_FALSE(runTask(chatService.closeOrQueue("A")));
  // The second failure for the same id returns false again but must not add a second entry.
  EXPECT_FALSE(runTask(chatService.closeOrQueue("A")));
  EXPECT_EQ(queue(), QStringList{"A"});
  EXPECT_TRUE(logText().contains(QStringLiteral("💬 [Chat soporte] Cierre pendiente de enviar (A)")));

  // A close that hangs is given up after 10 s and queued.
  server.setFault(actionsPath(), Fault::delay(60000));
  auto closing = startTask(chatService.closeOrQueue("B"));
  // 9.5 s is still inside the limit; the next second takes the wait to 10.5 s, past it. This limit
  // is much shorter than the 30 s of an ordinary call.
  advance(9500);
  EXPECT_FALSE(closing->done);
  advance(1000);
  ASSERT_TRUE(waitFor([&] { return closing->done; }));
  // Giving up is an ordinary false, not an exception, and B joins the queue behind A.
  EXPECT_EQ(closing->value, false);
  EXPECT_EQ(queue(), (QStringList{"A", "B"}));
}

TEST_F(SupportChatServiceTest, RetryKeepsOnlyClosesThatLackedAConnection) {
  support->putChat("C", {{"status", "active"}});
  // The order matters: each fault below serves one request, so A meets the dropped connection, B
  // the refusal, and C reaches the service.
  setQueue({"A", "B", "C"});
  server.addFault(actionsPath(), Fault::drop().times(1));  // A: no connection
  server.addFault(actionsPath(),
                  Fault::status(HttpResponse::callableError("not-found", "La conversación no existe.")).times(1));
  runTask(chatService.retryPendingCloses());
  // B leaves the queue although it was never closed: a refusal is an answer, and only a lack of
  // connection is worth another try.
  EXPECT_EQ(queue(), QStringList{"A"});
  EXPECT_EQ(support->chatField("C", "status"), "closed");

  // An empty queue sends nothing and writes nothing.
  setQueue({});
  // Forgets the three requests of the first retry, so the count below covers the second one alone.
  server.clearLog();
  runTask(chatService.retryPendingCloses());
  EXPECT_EQ(server.requestCount(actionsPath()), 0);
}

TEST_F(SupportChatServiceTest, AQueuedCloseIsNotLostToARetryRunningMeanwhile) {
  support->putChat("A", {{"status", "active"}});
  setQueue({"A"});
  server.addFault(actionsPath(), Fault::delay(5000).times(1));  // A's close, slow but delivered
  server.addFault(actionsPath(), Fault::drop().times(1));       // B's close, no connection
  auto retry = startTask(chatService.retryPendingCloses());
  // A's request must be out before B is closed. The faults are used in order, so otherwise B could
  // take the delay and A the dropped connection.
  ASSERT_TRUE(waitFor([&] { return server.requestCount(actionsPath()) == 1; }));
  // B fails and is queued while the retry still waits for A's answer.
  EXPECT_FALSE(runTask(chatService.closeOrQueue("B")));
  EXPECT_EQ(queue(), (QStringList{"A", "B"}));
  advance(5000);
  ASSERT_TRUE(waitFor([&] { return retry->done; }));
  // The retry takes out A alone. Had it written back the list it began with, less A, the queue
  // would be empty and B's close lost.
  EXPECT_EQ(queue(), QStringList{"B"});
}

TEST_F(SupportChatServiceTest, MessagesStreamTheNewest300OldestFirst) {
  signedUp();
  support->putChat("c1", {{"status", "active"}});
  // The texts are the numbers 0 to 349, so the first and last text show which part of the
  // conversation arrived: 350 less 300 leaves 50 as the oldest.
  for (int i = 0; i < 350; ++i) support->addMessage("c1", i % 2 ? "admin" : "client", "text", QString::number(i));
  std::vector<std::vector<SupportChatMessage>> lists;
  // Ties the listener's life to this test. It is declared after lists, so it is destroyed before
  // the vector the callback writes to.
  QObject context;
  auto stream = chatService.watchMessages("c1");
  stream->listen(&context, [&](const std::vector<SupportChatMessage>& l) { lists.push_back(l); });
  ASSERT_TRUE(waitFor([&] { return lists.size() == 1; }));
  ASSERT_EQ(lists[0].size(), 300u);
  EXPECT_EQ(lists[0].front().text, QStringLiteral("50"));
  EXPECT_EQ(lists[0].back().text, QStringLiteral("349"));

  advance(3000);  // nothing new: nothing emitted
  EXPECT_EQ(lists.size(), 1u);
  clock.advance(1);
  support->agentWrite("c1", "nuevo");
  // The next pass waits 3 s from the end of the last one, whose reply may
  // still be on its way on a busy machine: the clock moves until it comes.
  ASSERT_TRUE(waitFor([&] {
    advance(250);
    return lists.size() == 2;
  }));
  // The window slides by one: "nuevo" comes in at the end and "50" falls off the front.
  EXPECT_EQ(lists[1].size(), 300u);
  EXPECT_EQ(lists[1].front().text, QStringLiteral("51"));
  EXPECT_EQ(lists[1].back().text, QStringLiteral("nuevo"));

  // Cancelled: no more queries.
  stream->cancel();
  const int queries = int(server.requests().size());
  // Three polling intervals, time enough for a stream that was still alive to ask again.
  advance(9000);
  EXPECT_EQ(int(server.requests().size()), queries);
}

TEST_F(SupportChatServiceTest, AnEmptyConversationEmitsOneEmptyList) {
  support->putChat("c1", {{"status", "waiting"}});
  int emissions = 0;
  // Starts at a size no emission here can have, so a zero below proves that the callback set it.
  std::size_t lastSize = 99;
  QObject context;
  auto stream = chatService.watchMessages("c1");
  stream->listen(&context, [&](const std::vector<SupportChatMessage>& l) {
    ++emissions;
    lastSize = l.size();
  });
  ASSERT_TRUE(waitFor([&] { return emissions == 1; }));
  EXPECT_EQ(lastSize, 0u);
  // Two more polling intervals: the first list is emitted even when empty, but an unchanged one is
  // not repeated.
  advance(6000);
  EXPECT_EQ(emissions, 1);
}

TEST_F(SupportChatServiceTest, FindingConversationsNeedsTheIdentity) {
  // Without an identity both queries end as if nothing were found, and the check on requests()
  // shows that the server is not even asked.
  EXPECT_EQ(runTask(chatService.findOpen()), std::nullopt);
  EXPECT_TRUE(runTask(chatService.myChats()).empty());
  EXPECT_TRUE(server.requests().empty());

  signedUp();
  support->putChat("otro", {{"status", "waiting"}, {"deviceUid", "uid-otro"}});
  support->putChat("viejo", {{"status", "closed"}, {"deviceUid", uid()}});
  // Neither conversation qualifies: one is open but belongs to another device, the other is this
  // device's but closed.
  EXPECT_EQ(runTask(chatService.findOpen()), std::nullopt);
  support->putChat("vivo", {{"status", "active"}, {"deviceUid", uid()}});
  const std::optional<SupportChat> open = runTask(chatService.findOpen());
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->id, QStringLiteral("vivo"));
}

TEST_F(SupportChatServiceTest, MyChatsListsTheNewestHundredNewestFirst) {
  signedUp();
  // Ids in the store's order run against the creation times.
  for (int i = 0; i < 120; ++i) {
    // Padding to three digits makes the text order of the ids match their numbers, c000 to c119.
    // Each is a minute older than the one before, so c000 is the newest.
    support->putChat(QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')),
                     {{"status", "closed"}, {"deviceUid", uid()}, {"createdAt", stampAt(1700000000 - i * 60)}});
  }
  // Has no creation time, so it has no place in a list ordered by it. The loop below could not
  // dereference createdAt if it were returned.
  support->putChat("sin-fecha", {{"status", "closed"}, {"deviceUid", uid()}});
  const std::vector<SupportChat> chats = runTask(chatService.myChats());
  ASSERT_EQ(chats.size(), 100u);
  EXPECT_EQ(chats.front().id, QStringLiteral("c000"));
  EXPECT_EQ(chats.back().id, QStringLiteral("c099"));
  // Strictly greater, so a conversation listed twice would fail as well.
  for (std::size_t i = 1; i < chats.size(); ++i) EXPECT_GT(*chats[i - 1].createdAt, *chats[i].createdAt);
}

TEST_F(SupportChatServiceTest, AccessCodesGiveClampedSessionLengths) {
  struct Case {
    ordered_json answer;
    qint64 minutes;
  };
  // No minutes, or null, gives the usual 60. Other values are held between 1 and 1440: 2000
  // becomes 1440 and 0 becomes 1. A fraction is dropped, so 90.7 is 90.
  const std::vector<Case> cases = {{ordered_json::object(), 60}, {{{"minutes", 15}}, 15},
                                   {{{"minutes", 2000}}, 1440},  {{{"minutes", 0}}, 1},
                                   {{{"minutes", 90.7}}, 90},    {{{"minutes", nullptr}}, 60}};
  for (const Case& c : cases) {
    support->accessCodes["123456"] = c.answer;
    EXPECT_EQ(runTask(RemoteSupportService::redeemAccessCode(functions, " 123456 ")), c.minutes) << c.answer.dump();
  }
  // Looks at the raw body, to see that the code went out as text and without the spaces it was
  // passed with.
  EXPECT_EQ(server.lastRequest()->body.contains("\"code\":\"123456\""), true);
  // An unknown code is refused by the service, whose own sentence reaches the caller.
  EXPECT_EQ(supportFailure(RemoteSupportService::redeemAccessCode(functions, "000000")),
            QString::fromUtf8(fake_cloud::FakeSupportChat::kCodeRefused));
  server.setFault("/redeemSupportAccessCode", Fault::drop());
  // A lost connection has a sentence of its own here, telling that the code could not be checked
  // rather than that it was wrong.
  EXPECT_EQ(supportFailure(RemoteSupportService::redeemAccessCode(functions, "123456")),
            RemoteSupportService::kCodeNotVerified);
}
