// The register's lists and history below the widgets: the movement entries
// and their filter, the stored-movement reprint, the history's seven-day view
// and subtitle, a past closing's rows and labels, the recent closings and the
// accumulated invoices' writes.

#include "../closeflow/closeflow_fixture.h"
#include "../printing/pdf_tools.h"

#include "state/register/accumulated_invoices_provider.h"
#include "state/register/cash_movement_provider.h"
#include "state/register/movement_entries.h"
#include "state/register/movement_reprint.h"
#include "state/register/previous_closure_detail.h"
#include "state/register/previous_closures.h"

#include <QFile>

namespace {

using namespace closeflow_test;

// Builds a local date and time in March 2025, so at(10, 12) is noon on the 10th. Tests that
// compare two instants change only the day or the time.
QDateTime at(int day, int hour, int minute = 0, int second = 0) {
  return QDateTime(QDate(2025, 3, day), QTime(hour, minute, second));
}

// The end date decides the status: without one the closing is open, with one it is closed. The
// start stays at 07:00 on 1 March whatever the end is, which makes the opening entry of a closing
// built here older than the sales and movements below.
FiscalClosureModel closing(qint64 id, std::optional<QDateTime> end, QString balance = QStringLiteral("ok")) {
  FiscalClosureModel c;
  c.id = id;
  c.startDateTime = at(1, 7);
  c.endDateTime = end;
  c.status = end ? ClosureStatus::closed : ClosureStatus::open;
  c.balanceStatus = std::move(balance);
  return c;
}

// The sign of the amount picks the type, so -150 becomes a "withdraw" that still holds -150. The
// id doubles as the minute after 08:00: movement 2 is newer than movement 1, and an id above 59
// would give an invalid time.
CashMovementModel movement(qint64 id, qint64 closure, double amount, std::optional<qint64> shift,
                           std::optional<QString> description) {
  CashMovementModel m;
  m.id = id;
  m.closureId = closure;
  m.amount = amount;
  m.type = amount < 0 ? QStringLiteral("withdraw") : QStringLiteral("add");
  m.methodName = QStringLiteral("Efectivo");
  m.date = at(5, 8, int(id));
  m.workShiftId = shift;
  m.description = std::move(description);
  return m;
}

// The total is 100 times the id, so "venta 100.00" can be traced back to invoice 1. Sales fall
// after 09:00 and movements before it, which places sales first in a newest-first list.
InvoiceModel invoice(qint64 id, qint64 closure, std::optional<qint64> shift, int minute) {
  InvoiceModel i;
  i.id = id;
  i.fiscalCloseId = closure;
  i.workShiftId = shift;
  i.total = 100.0 * double(id);
  i.date = at(5, 9, minute);
  return i;
}

// Flattens each entry to "type amount description", so one list comparison checks the order, the
// amounts and the texts together, and a failure prints readable rows.
QStringList describe(const MovementEntries& entries) {
  QStringList out;
  for (const auto& e : entries)
    out << e->type + QLatin1Char(' ') + QString::number(e->amount, 'f', 2) + QLatin1Char(' ') + e->description;
  return out;
}

// Adds to the shared fixture what the database and printing tests here need: closings written
// straight into the table, and the text of the one document sent to the viewer.
class RegisterHistoryTest : public CloseFlowTest {
protected:
  // A closing without an end is stored with NULL and status "open"; with an end it is "closed".
  // The opening amount is 0, since the tests here look at dates, status and balance.
  void addClosing(qint64 id, const QDateTime& start, std::optional<QDateTime> end, const QString& balance) {
    sql(QStringLiteral("INSERT INTO fiscal_closures (id, start_date_time, end_date_time, opening_amount, status,"
                       " balance_status) VALUES (?, ?, ?, 0, ?, ?)"),
        {id, SqlValue(start), end ? SqlValue(*end) : SqlValue(),
         end ? QStringLiteral("closed") : QStringLiteral("open"), balance});
  }
  // Expects exactly one viewer call and takes its last argument as the path of the PDF. With any
  // other number of calls it returns a sentence with that number, which then shows up in the
  // failed text check. A file that cannot be opened or read as a PDF gives an empty text.
  QString printedText() {
    if (viewer->calls.size() != 1u) return QStringLiteral("viewer calls: %1").arg(viewer->calls.size());
    QFile f(viewer->calls.front().arguments.last());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return pdf_tools::text(f.readAll()).value_or(QString());
  }
};

}  // namespace

TEST(MovementEntries, TheGlobalViewMergesEverySourceNewestFirst) {
  const auto open = closing(7, std::nullopt);
  // Invoice 2 belongs to closing 8 and movement 3 to closing 9, while the open closing is 7, so
  // both must drop out of the merged list.
  const std::vector<InvoiceModel> invoices{invoice(1, 7, std::nullopt, 5), invoice(2, 8, std::nullopt, 6)};
  const std::vector<CashMovementModel> movements{movement(1, 7, -150, std::nullopt, std::nullopt),
                                                 movement(2, 7, 150, std::nullopt, QStringLiteral("Cambio")),
                                                 movement(3, 9, 40, std::nullopt, QString())};
  // No shift is passed, which asks for the global view. The expected order follows the dates: the
  // sale at 09:05, movement 2 at 08:02, movement 1 at 08:01 and the opening of 1 March. The
  // withdrawal of -150 reads 150.00, its direction being told by the type "retiro".
  const auto entries = buildMovementEntries(open, &invoices, &movements, std::nullopt);
  // Another closing's sale and movement are left out; a missing description
  // reads "Movimiento manual", an empty one stays empty.
  EXPECT_EQ(describe(entries),
            (QStringList{QStringLiteral("venta 100.00 Venta #1"), QStringLiteral("ingreso 150.00 Cambio"),
                         QStringLiteral("retiro 150.00 Movimiento manual"),
                         QStringLiteral("apertura 0.00 Monto inicial en caja global")}));
  EXPECT_EQ(movementsPanelTitle(false), QStringLiteral("Movimientos Globales"));
  // Loading or failed sources add nothing; no open closing, no entries.
  EXPECT_EQ(buildMovementEntries(open, nullptr, nullptr, std::nullopt).size(), 1u);
  EXPECT_TRUE(buildMovementEntries(std::nullopt, &invoices, &movements, std::nullopt).empty());
}

TEST(MovementEntries, TheShiftViewKeepsOnlyThatShift) {
  WorkShiftModel shift;
  shift.id = 3;
  shift.startTime = at(5, 8, 30);
  shift.openingAmount = 2000;
  // All three sales are of closing 7, so the shift id alone separates them: shift 3 stays, while
  // shift 4 and the sale without a shift go. The movements below are split in the same way.
  const std::vector<InvoiceModel> invoices{invoice(1, 7, 3, 40), invoice(2, 7, 4, 41), invoice(3, 7, std::nullopt, 42)};
  const std::vector<CashMovementModel> movements{movement(50, 7, -150, 3, QStringLiteral("Hielo")),
                                                 movement(51, 7, 80, std::nullopt, std::nullopt),
                                                 movement(52, 7, 90, 4, std::nullopt)};
  // Passing the shift replaces the closing's opening entry with the shift's own base of 2000. The
  // order is the sale at 09:40, the withdrawal at 08:50 and the opening at 08:30.
  const auto entries = buildMovementEntries(closing(7, std::nullopt), &invoices, &movements, shift);
  EXPECT_EQ(describe(entries),
            (QStringList{QStringLiteral("venta 100.00 Venta #1"), QStringLiteral("retiro 150.00 Hielo"),
                         QStringLiteral("apertura 2000.00 Base inicial del turno")}));
  // The opening entry is dated by the shift's start and not by the closing's start on 1 March. It
  // comes last because it is the oldest.
  EXPECT_EQ(entries.back()->date, shift.startTime);
  EXPECT_EQ(movementsPanelTitle(true), QStringLiteral("Movimientos (Turno)"));
}

TEST(MovementEntries, ChipsFilterByKindAndAmountsReadInDollars) {
  const std::vector<CashMovementModel> movements{movement(1, 7, -150, std::nullopt, std::nullopt),
                                                 movement(2, 7, 150, std::nullopt, std::nullopt)};
  const std::vector<InvoiceModel> invoices{invoice(4, 7, std::nullopt, 1)};
  const auto entries = buildMovementEntries(closing(7, std::nullopt), &invoices, &movements, std::nullopt);
  // The opening counts as income, so "Ingresos" gives two rows here and "Ventas" one. Filtering
  // keeps the order of the full list.
  const struct {
    const char* chip;
    QStringList types;
  } cases[] = {{"Todos", {"venta", "ingreso", "retiro", "apertura"}},
               {"Ventas", {"venta"}},
               {"Ingresos", {"ingreso", "apertura"}},
               {"Retiros", {"retiro"}}};
  for (const auto& c : cases) {
    QStringList types;
    for (const auto& e : filterMovementEntries(entries, QString::fromUtf8(c.chip))) types << e->type;
    EXPECT_EQ(types, c.types) << c.chip;
  }
  // A description holding the word "null" as text is treated as having none, so the row shows
  // nothing in its place.
  MovementEntry null;
  null.description = QStringLiteral("null");
  EXPECT_TRUE(rowDescription(null).isEmpty());
}

TEST_F(RegisterHistoryTest, AReprintPrintsTheStoredMovementAsFirstPrinted) {
  if (!pdf_tools::available()) GTEST_SKIP() << "poppler tools missing";
  seedDay(false);
  // The movement is maria's and not admin's, so the name on paper tells whose data the reprint
  // took.
  const qint64 maria = addUser(QStringLiteral("maria"));
  const qint64 shift = openShift(7, maria, 12, 0);
  // The row stores ids for the method and the user. The reprint has to turn them into the names
  // checked below, "Tarjeta" for method 2 and "maria" for the user.
  sql(QStringLiteral(
          "INSERT INTO cash_movements (id, closure_id, method_id, user_id, amount, type, description, created_at,"
          " work_shift_id) VALUES (40, 7, 2, ?, -150.0, 'withdraw', 'Vuelto', ?, ?)"),
      {maria, SqlValue(at(5, 13)), shift});
  driveTask(reprintStoredMovement(ref(), 40));
  const QString text = printedText();
  for (const QString& want :
       {QStringLiteral("maria"), QStringLiteral("Tarjeta"), QStringLiteral("Turno #:"), QString::number(shift)})
    EXPECT_TRUE(text.contains(want)) << want.toStdString() << "\n" << text.toStdString();
  // The name of another user on the paper would mean that the cashier was not taken from the
  // stored row.
  EXPECT_FALSE(text.contains(QStringLiteral("admin")));
  // A movement that is gone is refused, nothing printed.
  viewer->calls.clear();
  EXPECT_THROW(driveTask(reprintStoredMovement(ref(), 999)), std::runtime_error);
  // The calls were cleared after the first print, so an empty list shows that the refused reprint
  // did not reach the viewer.
  EXPECT_TRUE(viewer->calls.empty());
}

TEST(PreviousClosures, TheSevenDayViewAndTheFilterTest) {
  const QDateTime now = at(10, 12);
  // 604800 seconds are 7 x 24 x 3600. Closing 1 ended exactly on that limit and is left out;
  // closing 2 ended one second later and is kept. Closing 2 stands before 4 in the input but after
  // it in the result, which is ordered newest first.
  const QList<FiscalClosureModel> closures{closing(1, now.addSecs(-604800)), closing(2, now.addSecs(-604799)),
                                           closing(3, std::nullopt), closing(4, now.addSecs(-60))};
  QList<qint64> ids;
  for (const auto& c : lastSevenDays(closures, now)) ids << c.id;
  // Exactly seven days ago is out; an open closing never shows without a filter.
  EXPECT_EQ(ids, (QList<qint64>{4, 2}));

  // An end date of 05/03 takes 23:59 and midnight, not one second later.
  ClosureFilter byEnd;
  // The filter holds the midnight that begins 5 March, yet the whole day has to match. The limit
  // is therefore the next midnight, itself included: 6 March 00:00:00 passes and 00:00:01 does
  // not.
  byEnd.endDate = at(5, 0);
  EXPECT_TRUE(closureMatchesFilter(closing(5, at(5, 23, 59)), byEnd));
  EXPECT_TRUE(closureMatchesFilter(closing(6, at(6, 0)), byEnd));
  EXPECT_FALSE(closureMatchesFilter(closing(7, at(6, 0, 0, 1)), byEnd));
}

TEST(PreviousClosures, SubtitleAndClosingNumber) {
  ClosureFilterState both;
  both.start = at(1, 0);
  both.end = at(5, 0);
  ClosureFilterState status;
  status.status = QStringLiteral("faltante");
  ClosureFilterState number;
  number.closureId = 15;
  // Spaces are part of the expected texts. With a status and no dates the empty date part leaves
  // two spaces before "(FALTANTE)", and a closing number adds no text of its own, so a trailing
  // space remains.
  const struct {
    ClosureFilterState filter;
    const char* text;
  } cases[] = {{ClosureFilterState{}, "Mostrando cierres de los últimos 7 días"},
               {both, "Resultados filtrados desde 01/03/2025 hasta 05/03/2025"},
               {status, "Resultados filtrados  (FALTANTE)"},
               {number, "Resultados filtrados "}};
  for (const auto& c : cases) EXPECT_EQ(previousClosuresSubtitle(c.filter), QString::fromUtf8(c.text));
  // Blanks around the number are dropped. What is left must be a whole number in full: "15a" gives
  // no number rather than 15, and "1.5" is not cut to 1.
  EXPECT_EQ(closingNumberOf(QStringLiteral(" 15 ")), 15);
  for (const char* none : {"abc", "", "1.5", "15a"})
    EXPECT_EQ(closingNumberOf(QString::fromUtf8(none)), std::nullopt) << none;
}

TEST(PreviousClosureDetail, RowsTotalsAndDepositTypes) {
  // The difference is counted minus expected, so a shortage is negative: 9500 - 10000 = -500.
  const auto row = [](qint64 closure, const char* method, double expected, double counted) {
    FiscalClosureDetailModel r;
    r.closureId = closure;
    r.paymentMethod = QString::fromUtf8(method);
    r.expectedAmount = expected;
    r.countedAmount = counted;
    r.difference = counted - expected;
    return r;
  };
  // The list mixes two closings, as shared rows can. Two rows of closing 5 are edge cases: "Sinpe"
  // has an amount below one cent, and "Vales" has a negative expected amount with nothing counted.
  const std::vector<FiscalClosureDetailModel> shared{row(5, "Efectivo", 10000, 9500), row(9, "Efectivo", 1, 1),
                                                     row(5, "Tarjeta", 5000, 5000), row(5, "Sinpe", 0.005, 0),
                                                     row(5, "Vales", -50, 0)};
  const auto mine = rowsOfClosure(shared, 5);
  ASSERT_EQ(mine.size(), 4u);  // another closing's row is never shown
  QStringList shown;
  // "Sinpe" is hidden because its 0.005 is too small to show, while "Vales" stays although -50 is
  // below zero. The size of the amount matters, not its sign.
  for (const auto& r : shownDetailRows(mine)) shown << r.paymentMethod;
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Efectivo"), QStringLiteral("Tarjeta"), QStringLiteral("Vales")}));
  const DetailTotals totals = detailTotals(mine);
  // 10000 + 5000 + 0.005 - 50 = 14950.005. The totals are taken from all rows of the closing and
  // not from the shown ones.
  EXPECT_NEAR(totals.expected, 14950.005, 1e-9);  // the hidden 0.005 is summed
  EXPECT_NEAR(totals.counted, 14500, 1e-9);
  // -500 + 0 - 0.005 + 50 = -450.005, which equals 14500 - 14950.005.
  EXPECT_NEAR(totals.difference, -450.005, 1e-9);
  const auto two = detailTotals({row(5, "Efectivo", 10000, 9500), row(5, "Tarjeta", 5000, 5000)});
  EXPECT_EQ(QStringList({QString::number(two.expected, 'f', 2), QString::number(two.counted, 'f', 2),
                         QString::number(two.difference, 'f', 2)}),
            (QStringList{QStringLiteral("15000.00"), QStringLiteral("14500.00"), QStringLiteral("-500.00")}));
  // Letter case does not matter, and the Spanish word counts too. An empty type is not taken for a
  // deposit.
  for (const char* deposit : {"add", "ADD", "Ingreso", "deposit_add"})
    EXPECT_TRUE(isDepositType(QString::fromUtf8(deposit))) << deposit;
  for (const char* withdrawal : {"withdraw", "retiro", ""})
    EXPECT_FALSE(isDepositType(QString::fromUtf8(withdrawal))) << withdrawal;
}

TEST_F(RegisterHistoryTest, CashierLabelsAndShiftsReadEachUserOnce) {
  seedDay(false);
  addClosing(20, at(1, 7), at(1, 19), QStringLiteral("ok"));
  addClosing(21, at(2, 7), at(2, 19), QStringLiteral("ok"));
  addClosing(22, at(3, 7), at(3, 19), QStringLiteral("ok"));
  const qint64 ana = addUser(QStringLiteral("ana"));
  openShift(21, ana, 8, 0);
  openShift(22, ana, 8, 0);
  openShift(22, ana, 13, 0);
  // Kept by id, because the block below points this shift at a user that does not exist.
  const qint64 gone = openShift(20, ana, 9, 0);
  // A shift whose user was deleted.
  runTask(db().run([gone](AppDatabase& d) {
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = OFF"));
    d.customUpdate(QStringLiteral("UPDATE work_shifts SET user_id = 9999 WHERE id = ?"), {gone},
                   {QStringLiteral("work_shifts")});
    // Turning enforcement back on does not recheck rows already stored, so the orphaned shift
    // stays for the label check.
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = ON"));
    return 0;
  }));
  // The number of shifts picks the label: none gives a fixed text, one gives the cashier's name,
  // or "Cajero #9999" when the user is gone, and more give the count. Closing 22 reads "Varios (2
  // turnos)" although both shifts are ana's.
  EXPECT_EQ(runTask(resolveCashierLabel(ref(), 7)), QStringLiteral("Sin turnos registrados"));
  EXPECT_EQ(runTask(resolveCashierLabel(ref(), 21)), QStringLiteral("ana"));
  EXPECT_EQ(runTask(resolveCashierLabel(ref(), 20)), QStringLiteral("Cajero #9999"));
  EXPECT_EQ(runTask(resolveCashierLabel(ref(), 22)), QStringLiteral("Varios (2 turnos)"));
  // Counts the user reads. Both shifts of closing 22 belong to ana, so one read must serve the two
  // labels.
  int reads = 0;
  const auto shifts = runTask(loadShiftsWithDetails(ref(), 22, &reads));
  ASSERT_EQ(shifts.size(), 2u);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(shifts[0].cashierLabel, QStringLiteral("ana"));
  EXPECT_EQ(shifts[1].cashierLabel, QStringLiteral("ana"));
  EXPECT_GT(shifts[0].shift.startTime, shifts[1].shift.startTime);  // newest start first
}

TEST_F(RegisterHistoryTest, RecentClosingsAreTheThreeNewestWhateverTheHistoryFilter) {
  seedDay(false);
  // Four closings from 2 to 5 March join the register day's closing 7. Three are expected, so 3
  // and 2 fall off the end.
  for (qint64 id : {2, 3, 4, 5}) addClosing(id, at(int(id), 7), at(int(id), 19), QStringLiteral("ok"));
  auto& recent = ref().read(recentClosuresProvider);
  // Lets pending work settle before reading. A provider that is still loading or has failed gives
  // an empty list, which fails the comparison.
  const auto ids = [&] {
    settle();
    QList<qint64> out;
    if (const auto* list = recent.state().valueOrNull())
      for (const auto& c : *list) out << c.id;
    return out;
  };
  EXPECT_EQ(ids(), (QList<qint64>{7, 5, 4}));
  ClosureFilter none;
  // No stored closing has the balance "sobrante", so this filter empties the history. The recent
  // list must keep its three, which shows that it does not read the filtered state.
  none.balanceStatus = QStringLiteral("sobrante");
  runTask(ref().read(fiscalClosureProvider).filterClosures(none));
  EXPECT_TRUE(ref().read(fiscalClosureProvider).state().closures.isEmpty());
  EXPECT_EQ(ids(), (QList<qint64>{7, 5, 4}));
}

TEST(AccumulatedInvoices, TheAmountReadsCommasAsThousandsOnly) {
  // An empty value means the text is refused, and zero is refused as well. Commas must split
  // groups of three digits, so "1,25" fails. A point followed by exactly three digits is ambiguous
  // and fails too, unless a leading zero or a comma group settles it: "0.250" is 0.25 and
  // "1,250.500" is 1250.5.
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {{"0", std::nullopt},
               {"0.00", std::nullopt},
               {".", std::nullopt},
               {"", std::nullopt},
               {"1,250.75", 1250.75},
               {"1.250,75", std::nullopt},
               {"1,25", std::nullopt},
               {" 15 ", 15.0},
               {"12,345,678.5", 12345678.5},
               {"1,2345", std::nullopt},
               {"1250.75", 1250.75},
               // A point of thousands or a decimal point: refused, not guessed.
               {"1.250", std::nullopt},
               {"2.500.000", std::nullopt},
               {"1.25", 1.25},
               {"0.250", 0.25},
               {"1.2500", 1.25},
               {"1,250.500", 1250.5},
               // Up to the largest amount the register keeps exact to the cent.
               {"999,999,999,999.99", 999999999999.99},
               {"1000000000000", std::nullopt},
               {"99999999999999999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(readAccumulatedAmount(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST_F(RegisterHistoryTest, AccumulatedInvoicesAreAddedEditedAndDeleted) {
  seedDay(false);
  clock_.setNow(QDateTime(QDate(2026, 3, 5), QTime(22, 0)));
  // The amount is read from text first, as a user would type it. The dereference relies on
  // "1,250.75" being accepted. The blanks around the description are removed before it is stored.
  const AccumulatedInvoice added = runTask(addAccumulatedInvoice(ref(), 7, QStringLiteral("  Harina  "),
                                                                 *readAccumulatedAmount(QStringLiteral("1,250.75"))));
  EXPECT_EQ(added.amount, 1250.75);
  EXPECT_EQ(added.description, QStringLiteral("Harina"));
  EXPECT_EQ(added.userId, port().user->id);
  auto& list = ref().read(accumulatedInvoicesProvider(7));
  settle();
  ASSERT_NE(list.state().valueOrNull(), nullptr);
  // One invoice comes with the register day, and the one just added makes two.
  ASSERT_EQ(list.state().value().size(), 2u);
  EXPECT_EQ(list.state().value().front().id, added.id);  // newest first
  // A description of blanks is stored as NULL and not as an empty text, as the query two lines
  // down checks.
  runTask(updateAccumulatedInvoice(ref(), added, 99.5, QStringLiteral("   ")));
  EXPECT_EQ(scalar(QStringLiteral("SELECT amount FROM accumulated_invoices WHERE id = ?"), {added.id}).toReal(), 99.5);
  EXPECT_TRUE(scalar(QStringLiteral("SELECT description FROM accumulated_invoices WHERE id = ?"), {added.id}).isNull());
  runTask(deleteAccumulatedInvoice(ref(), added));
  // Deleting the added invoice must leave the register day's own one in closing 7.
  EXPECT_EQ(count(QStringLiteral("accumulated_invoices"), QStringLiteral("closure_id = 7")), 1);
  // A description with quotes is a bound value, stored as typed.
  runTask(addAccumulatedInvoice(ref(), 7, QStringLiteral("O'Brien'); DROP TABLE x; --"), 5));
  // In this SQL literal each quote is doubled, as SQL requires; the stored text has single quotes,
  // as typed. A count of one means the whole text came through unchanged.
  EXPECT_EQ(count(QStringLiteral("accumulated_invoices"),
                  QStringLiteral("description = 'O''Brien''); DROP TABLE x; --'")),
            1);
}
