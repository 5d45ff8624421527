// The register's state holders over a temp database: opening and reopening,
// the summary of the acceptance day, the filter, the shift holders and the
// shift report.

#include "register_fixture.h"

#include "testsupport/seeds/register_day_seed.h"
#include "state/register/cash_movement_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/work_shift_providers.h"
#include "state/register/work_shift_printer_service.h"

#include <QTest>

namespace {

using namespace register_test;

using RegisterStateTest = RegisterTest;

// Opening twice must give one closing and one shift, while the cloud hears of both calls. The
// reuse and the mirroring are separate rules and are checked separately.
TEST_F(RegisterStateTest, ReopeningReusesTheClosingAndTheShiftAndMirrorsEachOpening) {
  general(QStringLiteral("cloud_sync_enabled = 1, cloud_business_id = 'abc'"));
  auto& closures = ref().read(fiscalClosureProvider);
  const qint64 first = runTask(closures.openClosure(100.0));
  // A different amount, to tell reuse from overwriting: the stored opening amount has to stay at
  // 100.
  const qint64 again = runTask(closures.openClosure(999.0));
  EXPECT_EQ(first, again);
  EXPECT_EQ(count(QStringLiteral("fiscal_closures")), 1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT opening_amount FROM fiscal_closures")).toReal(), 100.0);
  EXPECT_EQ(count(QStringLiteral("work_shifts")), 1);
  ASSERT_TRUE(closures.state().openClosure.has_value());
  EXPECT_EQ(closures.state().openClosure->id, first);
  settle();
  // Two calls for one closing: the second opening is mirrored although it created nothing.
  EXPECT_EQ(calls_.count(QStringLiteral("CloudSyncService::syncClosureOpened")), 2);

  // A two-character business id mirrors nothing.
  general(QStringLiteral("cloud_business_id = 'ab'"));
  // Goes through locally as before, but the call count must stay at 2.
  runTask(closures.openClosure(0.0));
  settle();
  EXPECT_EQ(calls_.count(QStringLiteral("CloudSyncService::syncClosureOpened")), 2);
}

// A shift belongs to a user, so without one the closing is stored alone. The cloud copy does not
// depend on the shift.
TEST_F(RegisterStateTest, NobodySignedInOpensNoShiftButStillMirrors) {
  general(QStringLiteral("cloud_sync_enabled = 1, cloud_business_id = 'abc'"));
  // Cleared on the live port, so the container does not have to be built again.
  port().user.reset();
  runTask(ref().read(fiscalClosureProvider).openClosure(50.0));
  settle();
  EXPECT_EQ(count(QStringLiteral("fiscal_closures")), 1);
  EXPECT_EQ(count(QStringLiteral("work_shifts")), 0);
  EXPECT_EQ(calls_.count(QStringLiteral("CloudSyncService::syncClosureOpened")), 1);
}

// Checks the summary of the seeded day, then how often its holder reloads. The second part guards
// against a holder that reads everything again whenever the closings holder changes in any way.
TEST_F(RegisterStateTest, TheAcceptanceDaySummary) {
  runTask(db().transaction([](AppDatabase& d) { return seedRegisterDay(d, QDate(2026, 3, 5)).closing; }));
  runTask(ref().read(fiscalClosureProvider).loadOpenClosure());
  auto& summaryHolder = ref().read(currentClosureProvider);
  // The summary is read asynchronously, so the test lets the event loop run until the holder
  // leaves its loading state, for at most five seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !summaryHolder.state().isLoading(); }, 5000));
  const ClosureSummary* s = summaryHolder.state().valueOrNull();
  ASSERT_NE(s, nullptr);
  using Pairs = std::vector<std::pair<QString, double>>;
  // Sales alone, without cash movements. Pairs is a vector, so the order of the methods is checked
  // as well.
  EXPECT_EQ(s->salesTotals, (Pairs{{QStringLiteral("Efectivo"), 15500}, {QStringLiteral("Tarjeta"), 10000}}));
  // The movements are added per method: cash 15500 + 10000 - 6500 = 19000. The card has none and
  // stays at 10000, which gives the 29000 below.
  EXPECT_EQ(s->totals, (Pairs{{QStringLiteral("Efectivo"), 19000}, {QStringLiteral("Tarjeta"), 10000}}));
  EXPECT_EQ(s->totalGeneral, 29000);
  ASSERT_TRUE(s->closure.has_value());
  EXPECT_EQ(s->closure->totalCash, 15500);
  EXPECT_EQ(s->closure->totalCard, 10000);

  // Loading the list of closings alone (as the previous closings' page does)
  // reads nothing again; a change of the open closing does.
  int reloads = 0;
  // Counts the changes into the loading state, since a reload that ends with equal figures would
  // not show in the values.
  auto watching = ref().listen<FutureNotifier<ClosureSummary>>(currentClosureProvider, [&reloads](auto& holder) {
    if (holder.state().isLoading()) ++reloads;
  });
  runTask(ref().read(fiscalClosureProvider).loadClosures());
  settle();
  EXPECT_EQ(reloads, 0);
  // Written straight to the table, behind the holder's back; the loadOpenClosure() that follows
  // has to notice the new amount.
  runTask(db().run([](AppDatabase& d) {
    return d.customUpdate(QStringLiteral("UPDATE fiscal_closures SET opening_amount = 1234 WHERE status = 'open'"), {},
                          {QStringLiteral("fiscal_closures")});
  }));
  runTask(ref().read(fiscalClosureProvider).loadOpenClosure());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The provider is read again on each check, so the test does not depend on the earlier
        // value pointer, which a reload may replace.
        const auto* again = ref().read(currentClosureProvider).state().valueOrNull();
        return again && again->closure && again->closure->openingAmount == 1234;
      },
      5000));
  // Exactly one: the change must cause a reload, but not a chain of them.
  EXPECT_EQ(reloads, 1);
}

// Calls the summary function directly with made-up rows, which allows cases that the seeded day
// lacks: negative totals, a movement without a method and one with an unknown method.
TEST_F(RegisterStateTest, SummaryRules) {
  FiscalClosureModel open;
  open.id = 3;
  const std::vector<PaymentMethodModel> methods{{1, QStringLiteral("Efectivo"), true, true},
                                                {2, QStringLiteral("Tarjeta"), true, false},
                                                {3, QStringLiteral("Transferencia"), true, false}};
  PaymentModel card;
  card.methodId = 2;
  card.amount = 100;
  // The movements are pairs of method id and signed amount. The 70 without a method and the 10 for
  // method 9, which is not in the list, end up in no total.
  const ClosureSummary s =
      summarizeClosure(open, methods, {card}, {{3, 500.0}, {2, -300.0}, {std::nullopt, 70.0}, {9, 10.0}});
  using Pairs = std::vector<std::pair<QString, double>>;
  // Cash is missing here because it had no sales; a method needs a payment to appear in this list.
  EXPECT_EQ(s.salesTotals, (Pairs{{QStringLiteral("Tarjeta"), 100}}));
  // "Efectivo" always, a negative total kept, a deposit-only method in totals only.
  EXPECT_EQ(s.totals, (Pairs{{QStringLiteral("Efectivo"), 0},
                             {QStringLiteral("Tarjeta"), -200},
                             {QStringLiteral("Transferencia"), 500}}));
  // 0 + (100 - 300) + 500 = 300, so the negative card total lowers the sum.
  EXPECT_EQ(s.totalGeneral, 300);
}

// The filter fields are given by position: closing number, upper date, lower date, balance status.
// An unset field does not restrict the result.
TEST_F(RegisterStateTest, FilterBoundsAndCriteria) {
  FiscalClosureModel c;
  c.id = 4;
  c.startDateTime = QDateTime(QDate(2026, 3, 1), QTime(7, 0));
  c.balanceStatus = QStringLiteral("faltante");
  const QDateTime end(QDate(2026, 3, 2), QTime(0, 0));
  // The upper date is midnight at the start of 2 March, and the filter lets that whole day
  // through. 86400 seconds later, midnight of 3 March, still matches; one second more does not.
  c.endDateTime = end.addSecs(86'400);
  EXPECT_TRUE(closureMatchesFilter(c, {std::nullopt, end, std::nullopt, std::nullopt}));
  c.endDateTime = end.addSecs(86'401);
  EXPECT_FALSE(closureMatchesFilter(c, {std::nullopt, end, std::nullopt, std::nullopt}));
  EXPECT_TRUE(closureMatchesFilter(c, {}));
  // The status is compared without regard to case.
  EXPECT_TRUE(closureMatchesFilter(c, {4, std::nullopt, std::nullopt, QStringLiteral("FALTANTE")}));
  // An empty status counts as no restriction and does not ask for an empty balance status.
  EXPECT_TRUE(closureMatchesFilter(c, {std::nullopt, std::nullopt, std::nullopt, QString()}));
  EXPECT_FALSE(closureMatchesFilter(c, {5, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_FALSE(closureMatchesFilter(c, {std::nullopt, std::nullopt, std::nullopt, QStringLiteral("ok")}));
  // An open closing is matched by its start.
  c.endDateTime.reset();
  // The closing started on 1 March at 7:00, before the lower date of 2 March. The next line shows
  // that a start equal to the lower date still matches.
  EXPECT_FALSE(closureMatchesFilter(c, {std::nullopt, std::nullopt, end, std::nullopt}));
  EXPECT_TRUE(closureMatchesFilter(c, {std::nullopt, std::nullopt, c.startDateTime, std::nullopt}));
}

TEST_F(RegisterStateTest, AnyActiveShiftIgnoresShiftsOfClosedClosings) {
  // A closed closing with a shift still marked open, which must not count as an active shift.
  sql(QStringLiteral("INSERT INTO fiscal_closures (id, start_date_time, status) VALUES (1, 0, 'closed')"));
  sql(QStringLiteral(
      "INSERT INTO work_shifts (fiscal_closure_id, user_id, start_time, status) VALUES (1, 1, 0, 'open')"));
  auto& any = ref().read(anyActiveShiftProvider);
  // Waits for the first value to arrive, because until then there is a null pointer and not a
  // false.
  ASSERT_TRUE(QTest::qWaitFor([&] { return any.state().valueOrNull() != nullptr; }, 5000));
  EXPECT_FALSE(*any.state().valueOrNull());
  // Nothing is invalidated by hand from here on: the holder must turn true because sql() reports
  // these tables as changed.
  sql(QStringLiteral("INSERT INTO fiscal_closures (id, start_date_time, status) VALUES (2, 0, 'open')"));
  sql(QStringLiteral(
      "INSERT INTO work_shifts (fiscal_closure_id, user_id, start_time, status) VALUES (2, 1, 0, 'open')"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return any.state().valueOrNull() && *any.state().valueOrNull(); }, 5000));
}

// Follows one movement from the holder to the table, the closing's stored total and the cloud,
// then checks that a refused movement leaves no trace in the table.
TEST_F(RegisterStateTest, MovementsRefreshTheStoredTotalAndMirror) {
  general(QStringLiteral("cloud_sync_enabled = 1, cloud_business_id = 'abc'"));
  runTask(db().transaction([](AppDatabase& d) { return seedRegisterDay(d, QDate(2026, 3, 5)).closing; }));
  runTask(ref().read(fiscalClosureProvider).loadOpenClosure());
  auto& movements = ref().read(cashMovementProvider);
  // The amount carries its own sign: a withdrawal is passed as -500 and is stored like that.
  const CashMovementModel stored = runTask(movements.addMovement(7, QStringLiteral("Hielo"), false, 3, ref(), -500.0,
                                                                 QStringLiteral("withdraw"), std::nullopt));
  EXPECT_EQ(stored.amount, -500.0);
  // The stored total is the sum of the signed movements: 10000 - 6500 - 500.
  EXPECT_EQ(scalar(QStringLiteral("SELECT total_cash FROM fiscal_closures WHERE id = 7")).toReal(), 3000.0);
  ASSERT_NE(movements.state().valueOrNull(), nullptr);
  // The two seeded movements and the new one; the holder has refreshed its list without being
  // asked to.
  EXPECT_EQ(movements.state().valueOrNull()->size(), 3u);
  runTask(movements.setPersonalExpense(stored, ref(), true));
  settle();
  EXPECT_EQ(calls_.count(QStringLiteral("CloudSyncService::syncCashMovement")), 1);
  // Marking a personal expense is mirrored through a call of its own, so the movement sync above
  // stays at 1.
  EXPECT_EQ(calls_.count(QStringLiteral("CloudSyncService::syncPersonalExpenseFlag")), 1);

  // Without a signed-in user the movement must throw, leave the holder in its error state and
  // store no row, so the count is still 3.
  port().user.reset();
  EXPECT_ANY_THROW(
      runTask(movements.addMovement(7, std::nullopt, false, 1, ref(), 5.0, QStringLiteral("add"), std::nullopt)));
  EXPECT_TRUE(movements.state().hasError());
  EXPECT_EQ(count(QStringLiteral("cash_movements")), 3);
}

// Puts two shifts and an unassigned movement into one closing, so a report that filtered by
// closing instead of by shift would pick up the wrong rows.
TEST_F(RegisterStateTest, ShiftReportKeepsToItsOwnShift) {
  sql(QStringLiteral(
      "INSERT INTO users (id, username, password_hash, is_active, created_at) VALUES (5, 'luis', 'x', 1, 0)"));
  sql(QStringLiteral("INSERT INTO fiscal_closures (id, start_date_time, status) VALUES (1, 0, 'open')"));
  const QDateTime start(QDate(2026, 3, 5), QTime(9, 5));
  // Both shifts start at the same moment, so the time alone cannot tell their movements apart.
  sql(QStringLiteral(
          "INSERT INTO work_shifts (id, fiscal_closure_id, user_id, start_time, end_time, opening_amount,"
          " difference, status) VALUES (10, 1, 5, ?, ?, 100, -2, 'closed'), (11, 1, 1, ?, NULL, 0, 0, 'open')"),
      {start, start.addSecs(3600), start});
  sql(QStringLiteral("INSERT INTO work_shift_details (work_shift_id, payment_method, expected_amount, counted_amount,"
                     " difference) VALUES (10, 'Efectivo', 120, 118, -2)"));
  // Just the first row belongs to shift 10. The other two must be missing from its report, one
  // because it has another shift and one because it has none.
  sql(QStringLiteral(
      "INSERT INTO cash_movements (closure_id, amount, type, description, work_shift_id) VALUES"
      " (1, -500, 'withdraw', 'Hielo', 10), (1, 50, 'add', 'Otro turno', 11), (1, 70, 'add', 'Sin turno', NULL)"));
  closingSettings(QStringLiteral("auto_print = 1"));

  // PrintContext::none() stands for a call without a screen; the report must still be built and
  // returned.
  const auto record = runTask(WorkShiftPrinterService::printShiftReport(PrintContext::none(), ref(), 10));
  ASSERT_TRUE(record.has_value());
  const auto v = record->toJson();
  EXPECT_EQ(v["userOpen"], "luis");
  ASSERT_EQ(v["movementsList"].size(), 1u);
  EXPECT_EQ(v["movementsList"][0]["type"], "Retiro");
  // The report shows withdrawals without their sign: the stored -500 is told by the type "Retiro"
  // and printed as 500.00.
  EXPECT_EQ(v["movementsList"][0]["amount"], "500.00");
  EXPECT_EQ(v["withdrawals"], "500.00");
  // The sales are worked back from the expected cash: less the opening amount of 100 and the
  // additions, which are 0, plus the 500 taken out.
  EXPECT_EQ(v["totalSales"], "520.00");  // 120 - 100 - 0 + 500
  // Without a screen the PDF goes to the viewer under the shift's name.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->calls.empty(); }, 5000));
  EXPECT_TRUE(viewer->calls.front().arguments.join(u' ').contains(QStringLiteral("turno_10.pdf")));

  // A deleted user prints as "Desconocido"; a missing shift builds nothing.
  sql(QStringLiteral("UPDATE work_shifts SET user_id = 1 WHERE id = 10"));
  runTask(db().run([](AppDatabase& d) {
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = OFF"));
    d.customStatement(QStringLiteral("UPDATE work_shifts SET user_id = 77 WHERE id = 10"));
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = ON"));
    return 0;
  }));
  // The shift is still reported: a missing user changes the printed name and does not stop the
  // report.
  const auto unknown = runTask(WorkShiftPrinterService::printShiftReport(PrintContext::none(), ref(), 10));
  ASSERT_TRUE(unknown.has_value());
  EXPECT_EQ(unknown->toJson()["userClose"], "Desconocido");
  // No shift has the id 99, and the result is empty instead of an error.
  EXPECT_FALSE(runTask(WorkShiftPrinterService::printShiftReport(PrintContext::none(), ref(), 99)).has_value());
}

}  // namespace
