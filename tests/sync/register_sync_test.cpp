// The register's mirror against the fake document store: openings, cash
// movements, personal-expense marks and closing reports, their preference
// queues and resends, the closing notice and the exit wait, on the virtual
// clock.

#include <gtest/gtest.h>

#include "sync/sync_fixture.h"

using cloud_test::start;
using fake_cloud::Fault;
using nlohmann::ordered_json;
using sync_test::SyncTest;
using testing_support::runTask;

namespace {

// The document paths below spell this id out, and the fixture claims the same one, so the three
// must change together.
const QString kBiz = QStringLiteral("negocio1");

// The tests call the register mirror directly with closure numbers of their own, such as 7 or 20,
// instead of the register the fixture opened. Results are read from the fake store, the preference
// queues and the log. A call that needs the clock to move is begun with start(); the others run to
// their end with runTask().
class RegisterSyncTest : public SyncTest {
protected:
  QString closingOf(qint64 closure) const {
    return QStringLiteral("negocios/negocio1/ventas_por_cierre/cierre_%1").arg(closure);
  }
  // Movements live below their closure: movementDoc(7, 1) ends in cierre_7/movimientos/1. The
  // movement id is the document id, so a resend addresses the same document.
  QString movementDoc(qint64 closure, qint64 movement) const {
    return closingOf(closure) + QStringLiteral("/movimientos/%1").arg(movement);
  }
  // Sends one movement of closure 7 and waits for it. A failed send shows in the queue and the
  // log, so callers check those.
  void movement(qint64 id, double amount, const char* type, bool personal = false) {
    runTask(registerSync().syncCashMovement(kBiz, 7, QStringLiteral("Pago proveedor"), QStringLiteral("Efectivo"), id,
                                            personal, amount, QString::fromLatin1(type), QStringLiteral("ana")));
  }
  // The one endpoint for document writes here. Tests set faults on it and count its requests to
  // see whether something was sent.
  QString commitPath() const { return store->basePath() + ":commit"; }
  static ordered_json dbl(double v) { return {{"doubleValue", v}}; }
  // The REST format carries integers as text and doubles as numbers, so integer(0) and dbl(0) are
  // different values in a comparison.
  static ordered_json integer(int v) { return {{"integerValue", std::to_string(v)}}; }
};

}  // namespace

TEST_F(RegisterSyncTest, AnOpeningCreatesTheTotalsWithoutTouchingEarlierSales) {
  // Stands for sales that reached the cloud before the opening did. The opening must keep both
  // values.
  store->put(closingOf(7), {{"totalVenta", dbl(3000.0)}, {"cantidadFacturas", integer(2)}});
  runTask(registerSync().syncClosureOpened(kBiz, 7, 15000.0));
  EXPECT_EQ(store->field(closingOf(7), "abierto"), ordered_json::parse(R"({"booleanValue":true})"));
  EXPECT_EQ(store->field(closingOf(7), "cerrado"), ordered_json::parse(R"({"booleanValue":false})"));
  EXPECT_EQ(store->field(closingOf(7), "montoApertura"), dbl(15000.0));
  EXPECT_EQ(store->field(closingOf(7), "idCierre")["stringValue"], "7");
  EXPECT_EQ(store->field(closingOf(7), "cantidadFacturas"), integer(2));
  EXPECT_EQ(store->field(closingOf(7), "totalVenta"), dbl(3000.0));
  // The zero increments are integers.
  const ordered_json write = (*server.requestsTo(commitPath()).back().json)["writes"][0];
  // Adding zero creates a missing total and leaves an existing one as it is: 2 + 0 stays 2. It has
  // to be an integer zero, since a double increment would turn the integer invoice count into a
  // double.
  for (const ordered_json& t : write["updateTransforms"]) {
    if (t["fieldPath"] == "totalVenta" || t["fieldPath"] == "cantidadFacturas") {
      EXPECT_EQ(t["increment"], integer(0));
    }
  }
  EXPECT_TRUE(logText().contains(QStringLiteral("☁️ Apertura de caja #7 enviada a la app móvil.")));

  // A failed opening is logged and never queued nor resent.
  server.setFault(commitPath(), Fault::status(503).times(1));
  runTask(registerSync().syncClosureOpened(kBiz, 8, 0.0));
  EXPECT_TRUE(logText().contains(QStringLiteral("⚠️ No se pudo enviar la apertura de caja #8")));
  EXPECT_FALSE(store->contains(closingOf(8)));
  // The fault covered one commit only, so an opening left in a queue would succeed in this pass.
  // The document still being absent shows that nothing was queued.
  pass();
  EXPECT_FALSE(store->contains(closingOf(8)));
}

TEST_F(RegisterSyncTest, MovementsAreMirroredWithoutSignAndCountedOnce) {
  struct Case {
    qint64 id;
    double amount;
    const char* type;
    const char* tipo;
    const char* total;
  };
  // The sign of the amount is dropped and tipo carries the direction: -2500 as "withdraw" is
  // stored as a retiro of 2500. "Ingreso manual" counts as an ingreso just like "add", so that
  // total becomes 1000 + 500 = 1500.
  const std::vector<Case> cases = {
      {1, -2500.0, "withdraw", "retiro", "totalRetiros"},
      {2, 1000.0, "add", "ingreso", "totalIngresos"},
      {3, 500.0, "Ingreso manual", "ingreso", "totalIngresos"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    movement(c.id, c.amount, c.type);
    const ordered_json doc = *store->fields(movementDoc(7, c.id));
    EXPECT_EQ(doc["tipo"]["stringValue"], c.tipo);
    EXPECT_EQ(doc["monto"], dbl(std::abs(c.amount)));
    EXPECT_EQ(doc["metodo"]["stringValue"], "Efectivo");
    EXPECT_EQ(doc["usuario"]["stringValue"], "ana");
    EXPECT_TRUE(doc["fecha"].contains("timestampValue"));
    // The personal-expense field belongs to withdrawals only. It is present there even when the
    // mark is false, as in this call.
    EXPECT_EQ(doc.contains("gastoPersonal"), std::string(c.tipo) == "retiro");
  }
  EXPECT_EQ(store->field(closingOf(7), "totalRetiros"), dbl(2500.0));
  EXPECT_EQ(store->field(closingOf(7), "totalIngresos"), dbl(1500.0));

  // Sent again (a resend racing the first send): counted once, and it leaves the queue.
  movement(1, -2500.0, "withdraw");
  // The total stays 2500 instead of growing to 5000. The repeat is treated as delivered: its entry
  // leaves the queue and no pending line is logged.
  EXPECT_EQ(store->field(closingOf(7), "totalRetiros"), dbl(2500.0));
  EXPECT_EQ(queue(cloud_queue::kCashMovements), ordered_json::object());
  EXPECT_FALSE(logText().contains(QStringLiteral("quedó pendiente")));
}

TEST_F(RegisterSyncTest, AFailedMovementStaysQueuedAndAMarkRidesOnIt) {
  // Only the first commit is dropped, so the later ones in this test reach the store.
  server.setFault(commitPath(), Fault::drop().times(1));
  movement(4, -800.0, "withdraw");
  EXPECT_TRUE(logText().contains(QStringLiteral("⚠️ Movimiento de caja #4 quedó pendiente de envío")));
  // Entries are keyed by the movement id as text. They hold the original arguments, with the sign
  // and type unconverted, so a resend can build the same document as a first send.
  const ordered_json queued = queue(cloud_queue::kCashMovements)["4"];
  EXPECT_EQ(queued["businessId"], "negocio1");
  EXPECT_EQ(queued["closureId"], 7);
  EXPECT_EQ(queued["movementId"], 4);
  EXPECT_EQ(queued["type"], "withdraw");
  EXPECT_EQ(queued["amount"], -800.0);
  EXPECT_EQ(queued["description"], "Pago proveedor");
  EXPECT_EQ(queued["user"], "ana");
  EXPECT_EQ(queued["personalExpense"], false);
  EXPECT_EQ(queued["at"], "2026-01-15T09:00:00.000");

  // The mark changes the queued entry; its own update finds no document and is dropped.
  runTask(registerSync().syncPersonalExpenseFlag(kBiz, 7, 4, true));
  // The mark cannot wait in its own queue, because there is no document to update yet. Changing
  // the queued movement is what keeps it from being lost.
  EXPECT_EQ(queue(cloud_queue::kCashMovements)["4"]["personalExpense"], true);
  EXPECT_EQ(queue(cloud_queue::kExpenseFlags), ordered_json::object());
  EXPECT_FALSE(store->contains(movementDoc(7, 4)));

  clock.advance(60'000);  // the resend keeps the recording time
  pass();
  EXPECT_EQ(store->field(movementDoc(7, 4), "gastoPersonal"), ordered_json::parse(R"({"booleanValue":true})"));
  // The queued time has no zone and is local: 09:00 there is 15:00 UTC in this test's time zone. A
  // resend stamping its own time would give 15:01, since the clock moved one minute.
  EXPECT_EQ(store->field(movementDoc(7, 4), "fecha")["timestampValue"], "2026-01-15T15:00:00.000Z");
  EXPECT_EQ(store->field(closingOf(7), "totalRetiros"), dbl(800.0));
  EXPECT_EQ(queue(cloud_queue::kCashMovements), ordered_json::object());
}

TEST_F(RegisterSyncTest, AMarkThatFailsForTheNetworkIsResent) {
  // The movement is stored before the fault is set, so the mark has a document to update and fails
  // only for the network.
  movement(5, -300.0, "withdraw");
  // A transport failure keeps the mark queued, with its log line.
  server.setFault(commitPath(), Fault::drop().times(1));
  runTask(registerSync().syncPersonalExpenseFlag(kBiz, 7, 5, true));
  EXPECT_TRUE(logText().contains(QStringLiteral("⚠️ Marca de gasto personal del retiro #5 quedó pendiente")));
  EXPECT_EQ(queue(cloud_queue::kExpenseFlags)["5"],
            ordered_json::parse(R"({"businessId":"negocio1","closureId":7,"movementId":5,"value":true})"));

  // The retry for movements also resends the queued marks; there is no separate call for them
  // here.
  runTask(registerSync().retryPendingCashMovements());
  EXPECT_EQ(store->field(movementDoc(7, 5), "gastoPersonal"), ordered_json::parse(R"({"booleanValue":true})"));
  EXPECT_EQ(store->field(movementDoc(7, 5), "monto"), dbl(300.0)) << "the update touches the mark only";
  EXPECT_EQ(queue(cloud_queue::kExpenseFlags), ordered_json::object());
}

TEST_F(RegisterSyncTest, AClosingReportIsStoredAndTheNoticeSaysWhetherItExpired) {
  struct Case {
    const char* name;
    ordered_json closedAt;
    bool expired;
  };
  // The fixture's clock stands at 09:00 on 15 January. A closing at 23:59 the evening before is
  // only about nine hours old but counts as expired, while 08:30 today does not. A time that
  // cannot be read, or is absent, never counts as expired and does not stop the report.
  const std::vector<Case> cases = {
      {"today", "2026-01-15T08:30:00", false},
      {"yesterday", "2026-01-14T23:59:00", true},
      {"unparsable", "ayer", false},
      {"absent", nullptr, false},
  };
  qint64 closure = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new closure for each case, 21 to 24, so no case finds the document of the one before.
    ++closure;
    notices.clear();
    ordered_json report{{"closingNumber", "21"},
                        {"totalSales", "1000.00"},
                        {"paymentMethods", ordered_json::array({ordered_json{{"name", "Efectivo"}}})}};
    // The null in the table means that the key is left out of the report, not sent as null.
    if (!c.closedAt.is_null()) report["closedAt"] = c.closedAt;
    runTask(registerSync().syncClosureReport(kBiz, closure, report));
    // The notice may arrive after the report's own task has ended, so it is waited for. Clearing
    // the list above makes a size of one mean this case's notice.
    ASSERT_TRUE(waitFor([&] { return notices.size() == 1; }));
    EXPECT_EQ(notices[0], (ordered_json{{"businessId", "negocio1"}, {"closureId", closure}, {"expired", c.expired}}));
    EXPECT_EQ(store->field(closingOf(closure), "cerrado"), ordered_json::parse(R"({"booleanValue":true})"));
    EXPECT_EQ(store->field(closingOf(closure), "abierto"), ordered_json::parse(R"({"booleanValue":false})"));
    // The report is stored as a nested map under reporte, and amounts given as text stay text.
    EXPECT_EQ(store->field(closingOf(closure), "reporte.totalSales")["stringValue"], "1000.00");
    EXPECT_EQ(queue(cloud_queue::kClosureReports), ordered_json::object());
  }
}

TEST_F(RegisterSyncTest, AFailedReportIsQueuedAndResentWithItsNotice) {
  const ordered_json report{{"closedAt", "2026-01-15T08:30:00"}, {"totalSales", "10.00"}};
  server.setFault(commitPath(), Fault::status(503).times(1));
  runTask(registerSync().syncClosureReport(kBiz, 30, report));
  EXPECT_TRUE(logText().contains(QStringLiteral("⚠️ Reporte del cierre #30 quedó pendiente de envío")));
  // The report is queued unchanged beside its business id, with the closure id as the key.
  EXPECT_EQ(queue(cloud_queue::kClosureReports)["30"], (ordered_json{{"businessId", "negocio1"}, {"report", report}}));
  // The notice depends on the stored report: while the report waits in the queue, none goes out.
  EXPECT_TRUE(notices.empty());

  // Resent a day later: the notice says expired.
  clock.advance(24 * 3600 * 1000);
  // Expiry is judged when the notice is sent, not when the report was queued. The same closing
  // time that is current on the 15th is expired on the 16th.
  runTask(registerSync().retryPendingClosureReports());
  EXPECT_EQ(queue(cloud_queue::kClosureReports), ordered_json::object());
  ASSERT_TRUE(waitFor([&] { return notices.size() == 1; }));
  EXPECT_EQ(notices[0]["expired"], true);
}

TEST_F(RegisterSyncTest, TheNoticeTriesAtZeroFiveAndTwentyFiveSecondsThenGivesUp) {
  std::vector<qint64> at;
  const qint64 t0 = clock.monotonicMs();
  // Replaces the fixture's answering function with one that fails each time and records when it
  // was called, relative to the start.
  server.function("notifyClosureClosed", [&](const ordered_json&, const fake_cloud::HttpRequest&) {
    at.push_back(clock.monotonicMs() - t0);
    return fake_cloud::HttpResponse::callableError(QStringLiteral("unavailable"), QStringLiteral("caído"));
  });
  const QString failed = QStringLiteral("⚠️ No se pudo avisar el cierre #9 a la app móvil");
  auto notice = start(registerSync().notifyClosureClosed(kBiz, 9, std::nullopt));
  // The log line shows that the first try has failed. Moving the clock earlier would shift the
  // times of the later tries.
  ASSERT_TRUE(waitFor([&] { return logText().count(failed) == 1; }));
  clock.advance(4999);
  // Gives any work already due a chance to run, so the count of one at 4999 ms is not just a late
  // event.
  testing_support::drainEvents();
  EXPECT_EQ(at.size(), 1u);
  clock.advance(1);
  ASSERT_TRUE(waitFor([&] { return logText().count(failed) == 2; }));
  // The second wait counts from the second try: 5 + 20 = 25 seconds. The third failure ends the
  // task with no further wait.
  clock.advance(20'000);
  ASSERT_TRUE(waitFor([&] { return notice->done; }));
  EXPECT_EQ(at, (std::vector<qint64>{0, 5000, 25000}));
  EXPECT_EQ(logText().count(failed), 3);
}

TEST_F(RegisterSyncTest, FlushPendingWaitsForSendsAtMostEightSeconds) {
  // Nothing in flight: at once.
  auto idle = start(sends().flushPending());
  ASSERT_TRUE(waitFor([&] { return idle->done; }));

  // A send that finishes within the time ends the wait with it.
  server.clearLog();
  server.setFault(commitPath(), Fault::delay(2000).times(1));
  auto quick = start(registerSync().syncCashMovement(kBiz, 7, std::nullopt, QStringLiteral("Efectivo"), 10, false,
                                                     100.0, QStringLiteral("add"), QStringLiteral("ana")));
  // Waits until the request is out before counting, so the flush has a send to wait for. The
  // request log was cleared first, because commits from the steps before would count too.
  ASSERT_TRUE(waitFor([&] { return server.requestCount(commitPath()) == 1; }));
  EXPECT_EQ(sends().pendingSends(), 1);
  auto flushed = start(sends().flushPending());
  clock.advance(2000);
  ASSERT_TRUE(waitFor([&] { return flushed->done; }));
  // The flush ended at 2 seconds, when the send did, and not at its limit of 8.
  EXPECT_TRUE(quick->done);

  // A hanging request: the wait ends after 8 s, the send is still out.
  server.clearLog();
  server.setFault(commitPath(), Fault::delay(60'000).times(1));
  auto hanging = start(registerSync().syncClosureReport(kBiz, 11, ordered_json{{"closedAt", "x"}}));
  ASSERT_TRUE(waitFor([&] { return server.requestCount(commitPath()) == 1; }));
  auto capped = start(sends().flushPending());
  // Stops one millisecond short of the limit, so the two checks fix it at exactly 8000 ms.
  clock.advance(7999);
  testing_support::drainEvents();
  EXPECT_FALSE(capped->done);
  clock.advance(1);
  ASSERT_TRUE(waitFor([&] { return capped->done; }));
  // The limit ends only the waiting. The send is not cancelled and stays counted until its request
  // ends.
  EXPECT_FALSE(hanging->done);
  // The line counts one send, because the quick one had already finished.
  EXPECT_TRUE(logText().contains(QStringLiteral("☁️ Esperando 1 envío(s) de caja antes de salir…")));
  clock.advance(60'000);  // the request's own limit ends the send
  ASSERT_TRUE(waitFor([&] { return hanging->done; }));
  EXPECT_EQ(sends().pendingSends(), 0);
}

TEST_F(RegisterSyncTest, ASendOutlivesTheContainerItWasStartedFrom) {
  // The exit drops the container while sends are still out: they end on their own.
  // It sends under the fixture's identity, which its cloud clients hold.
  auto other = std::make_unique<ProviderContainer>(
      std::vector<ProviderOverride>{cloudClientsProvider.overrideWith([this](Ref&) { return clients(); })});
  server.clearLog();
  server.setFault(commitPath(), Fault::delay(2000).times(1));
  // Started through the second container, so its tracker counts the send and the fixture's does
  // not.
  auto out = start(other->read(cloudRegisterSyncProvider)
                       .syncCashMovement(kBiz, 7, std::nullopt, QStringLiteral("Efectivo"), 30, false, 100.0,
                                         QStringLiteral("add"), QStringLiteral("ana")));
  ASSERT_TRUE(waitFor([&] { return server.requestCount(commitPath()) == 1; }));
  EXPECT_EQ(other->read(cloudSendTrackerProvider).pendingSends(), 1);
  EXPECT_EQ(sends().pendingSends(), 0) << "each container counts its own sends";
  // Destroyed while the request is still delayed. Whatever the send needs to finish, including its
  // tracker and the queue, must therefore not depend on the container being alive.
  other.reset();
  clock.advance(2000);
  ASSERT_TRUE(waitFor([&] { return out->done; }));
  EXPECT_TRUE(store->contains(movementDoc(7, 30)));
  // The queue is read through the fixture but was written by the other container's send: both use
  // the same preferences. Its entry was removed after the container had gone.
  EXPECT_EQ(queue(cloud_queue::kCashMovements), ordered_json::object());
}

TEST_F(RegisterSyncTest, QueuesThatHoldNothingOrCannotBeReadAreHandled) {
  // Absent and "{}": nothing read back, nothing sent.
  setPref(cloud_queue::kClosureReports, QStringLiteral("{}"));
  server.clearLog();
  runTask(registerSync().retryPendingClosureReports());
  runTask(registerSync().retryPendingCashMovements());
  runTask(sales().retryPendingVoidReversals());
  // Covers all three retries, with the closing reports holding "{}" and the log cleared just
  // before.
  EXPECT_EQ(server.requestCount(commitPath()), 0);

  // A key that is not an integer is reported, and the others are still resent.
  setPref(cloud_queue::kClosureReports,
          QStringLiteral(
              R"({"abc":{"businessId":"negocio1","report":{}},"12":{"businessId":"negocio1","report":{}}})"));
  // Queue keys are closure ids, so "abc" cannot be resent. The failure is reported for that entry
  // and must not hold back closure 12.
  runTask(registerSync().retryPendingClosureReports());
  EXPECT_TRUE(logText().contains(QStringLiteral("⚠️ No se pudieron reintentar los reportes de cierre")));
  EXPECT_TRUE(store->contains(closingOf(12)));
}

TEST_F(RegisterSyncTest, ADamagedQueueIsSetAsideAndNewEntriesAreKept) {
  // The brackets are balanced and an ordinary key stands on either side, so only the nesting depth
  // sets this text apart.
  const QString deep = QStringLiteral("{\"1\":") + QString(100'000, QLatin1Char('[')) +
                       QString(100'000, QLatin1Char(']')) + QStringLiteral(",\"2\":{}}");
  // The texts are damaged in different ways. "[1,2]" is valid JSON but not a map of entries, and
  // 18446744073709551615 is a valid number that is too large for a signed 64-bit closure id.
  const struct {
    const char* name;
    QString text;
    bool byRetry;  // found by the upload pass, or by a new send
  } cases[] = {
      {"not JSON, found by the retry", QStringLiteral("no es json"), true},
      {"depth 100,000, found by a new send", deep, false},
      {"truncated", QStringLiteral(R"({"4":{"businessId":"neg)"), true},
      {"not an object", QStringLiteral("[1,2]"), false},
      {"out of range", QStringLiteral(R"({"4":{"closureId":18446744073709551615}})"), true},
  };
  qint64 id = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setPref(cloud_queue::kCashMovements, c.text);
    // With the retry, the damaged text is already aside when the movement is sent. Without it, the
    // send itself finds the damage while adding its entry.
    if (c.byRetry) runTask(registerSync().retryPendingCashMovements());
    // The damaged text is kept under a new key, and the line says which.
    server.setFault(commitPath(), Fault::drop().times(1));
    // This commit is dropped on purpose, so the new entry has to remain in the queue that replaces
    // the damaged one.
    movement(++id, 50.0, "add");
    // Looks for the text itself under the set-aside prefix, since the rest of the key is not known
    // here. Exactly one match means the text was kept whole and not set aside twice.
    const QVariantMap all = runTask(SafeSharedPreferences::getInstance()).values;
    QStringList aside;
    for (auto it = all.begin(); it != all.end(); ++it)
      if (it.key().startsWith(cloud_queue::kCashMovements + QStringLiteral("_danado_")) &&
          it.value().toString() == c.text)
        aside << it.key();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(logText().contains(cloud_queue::kDamagedQueue.arg(cloud_queue::kCashMovements, aside.first())));
    // The failed send stays queued in a fresh queue, and the next pass sends it.
    EXPECT_EQ(queue(cloud_queue::kCashMovements).size(), 1u);
    EXPECT_TRUE(queue(cloud_queue::kCashMovements).contains(std::to_string(id)));
    // The fault is used up, so this pass can deliver the entry and empty the queue.
    runTask(registerSync().retryPendingCashMovements());
    EXPECT_TRUE(store->contains(movementDoc(7, id)));
    EXPECT_EQ(queue(cloud_queue::kCashMovements), ordered_json::object());
    // Removes the set-aside text so that the next case starts without it.
    runTask(runTask(SafeSharedPreferences::getInstance()).store.remove(aside.first()));
  }
}

TEST_F(RegisterSyncTest, WithoutIdentityRegisterSendsStayQueuedUntilAPassAfterSignUp) {
  // The fixture has already signed up, so the session is dropped and set up again to get one
  // without an identity.
  session.reset();
  configureSession();
  server.clearLog();
  movement(14, 200.0, "add");
  runTask(registerSync().syncClosureReport(kBiz, 15, ordered_json{{"closedAt", "2026-01-15T08:00:00"}}));
  EXPECT_TRUE(queue(cloud_queue::kCashMovements).contains("14"));
  EXPECT_TRUE(queue(cloud_queue::kClosureReports).contains("15"));
  // The sends stop before the commit. The entries are in the queues without any failed request
  // having put them there.
  EXPECT_EQ(server.requestCount(commitPath()), 0);

  // Cloud sync off: the queues go anyway once there is an identity.
  run([](AppDatabase& d) {
    return d.customUpdate(QStringLiteral("UPDATE general_settings_table SET cloud_sync_enabled = 0"), {},
                          {QStringLiteral("general_settings_table")});
  });
  signedUp();
  // The setting is 0 in the database at this point, so the pass must send the register queues
  // regardless of it. The identity alone is what they were waiting for.
  pass();
  EXPECT_TRUE(store->contains(movementDoc(7, 14)));
  EXPECT_EQ(store->field(closingOf(15), "cerrado"), ordered_json::parse(R"({"booleanValue":true})"));
  EXPECT_EQ(queue(cloud_queue::kCashMovements), ordered_json::object());
  EXPECT_EQ(queue(cloud_queue::kClosureReports), ordered_json::object());
}
