// The register close's arithmetic as a table of cases, the shift close's
// figures, the register summary and the previous-closings filter.

#include "domain/register/closing_figures.h"
#include "domain/register/closing_report_builders.h"

#include <gtest/gtest.h>

namespace {

// Checks the money arithmetic behind closing a register and closing a shift, then the report
// record built from a shift. Amounts enter as decimal values and the figures come out as whole
// cents, so 100.01 is expected as 10001; the report turns them back into text with two decimals. A
// difference is counted minus expected, so a negative one means money is missing. The tests work
// on plain structs, with no database or screen.
const qint64 kCash = 1;
const qint64 kCard = 2;

// Efectivo comes first, and the checks on methods[0] and methods[1] rely on that order. The two
// methods differ in their last flag.
std::vector<PaymentMethodModel> twoMethods() {
  return {PaymentMethodModel{kCash, QStringLiteral("Efectivo"), true, true},
          PaymentMethodModel{kCard, QStringLiteral("Tarjeta"), true, false}};
}

PaymentModel sale(qint64 method, double amount) {
  PaymentModel p;
  p.methodId = method;
  p.amount = amount;
  return p;
}

// The amount keeps whatever sign the case gives it and the method may be absent, since both affect
// how a movement is counted.
CashMovementModel movement(std::optional<qint64> method, double amount, const char* type, bool personal = false,
                           std::optional<qint64> shift = std::nullopt) {
  CashMovementModel m;
  m.methodId = method;
  m.amount = amount;
  m.type = QString::fromUtf8(type);
  m.personalExpense = personal;
  m.workShiftId = shift;
  return m;
}

// Counts are keyed by the method's name, while payments and movements use its id. The three
// expected amounts are in cents: expectedCash covers only Efectivo, whereas countedTotal and
// difference span both methods. The last field is how many movements the result lists.
struct FiguresCase {
  const char* name;
  std::vector<PaymentModel> payments;
  std::vector<CashMovementModel> movements;
  QHash<QString, QString> counted;
  std::int64_t expectedCash;
  std::int64_t countedTotal;
  std::int64_t difference;
  const char* status;
  int listed;
};

TEST(ClosingFigures, CaseTable) {
  const FiguresCase cases[] = {
      {"comma count balances", {sale(kCash, 10000)}, {}, {{"Efectivo", "10,000.00"}}, 1000000, 1000000, 0, "ok", 0},
      {"empty and letters count 0",
       {sale(kCash, 50), sale(kCard, 20)},
       {},
       {{"Efectivo", ""}, {"Tarjeta", "abc"}},
       5000,
       0,
       -7000,
       "faltante",
       0},
      {"one cent over", {sale(kCash, 100)}, {}, {{"Efectivo", "100.01"}}, 10000, 10001, 1, "sobrante", 0},
      {"one cent under", {sale(kCash, 100)}, {}, {{"Efectivo", "99.99"}}, 10000, 9999, -1, "faltante", 0},
      {"0.10 + 0.20 counted 0.30",
       {},
       {movement(kCash, 0.10, "add"), movement(kCash, 0.20, "add")},
       {{"Efectivo", "0.30"}},
       30,
       30,
       0,
       "ok",
       2},
      {"no counts, shifts off", {sale(kCash, 5)}, {}, {}, 500, 0, -500, "faltante", 0},
      {"no counts, nothing expected", {}, {}, {}, 0, 0, 0, "ok", 0},
      {"negative deposit adds its absolute value",
       {},
       {movement(kCash, -40, "ADD")},
       {{"Efectivo", "40"}},
       4000,
       4000,
       0,
       "ok",
       1},
      {"GASTO withdraws",
       {sale(kCash, 100)},
       {movement(kCash, 30, "GASTO")},
       {{"Efectivo", "70"}},
       7000,
       7000,
       0,
       "ok",
       1},
      {"other types and method-less movements change nothing",
       {sale(kCash, 100)},
       {movement(kCash, 30, "ajuste"), movement(std::nullopt, -50, "withdraw")},
       {{"Efectivo", "100"}},
       10000,
       10000,
       0,
       "ok",
       0},
  };
  for (const FiguresCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClosingFiguresInput in;
    in.methods = twoMethods();
    in.payments = c.payments;
    in.movements = c.movements;
    for (auto it = c.counted.begin(); it != c.counted.end(); ++it) in.countedTexts.insert(it.key(), it.value());
    const ClosingFigures f = computeClosingFigures(in);
    // Stops here if a method is absent, because the next line indexes the list.
    ASSERT_EQ(f.methods.size(), 2u);
    EXPECT_EQ(f.methods[0].expected, c.expectedCash);
    EXPECT_EQ(f.countedTotal, c.countedTotal);
    EXPECT_EQ(f.difference, c.difference);
    EXPECT_EQ(f.balanceStatus, QString::fromUtf8(c.status));
    EXPECT_EQ(int(f.movements.size()), c.listed);
  }
}

TEST(ClosingFigures, MovementDetailsAndTotals) {
  ClosingFiguresInput in;
  in.methods = twoMethods();
  // "retiro" counts like "withdraw" and "ingreso" like "add". Deposits are 10000 + 200 = 10200
  // across both methods, and withdrawals are 6500 + 100 = 6600.
  in.movements = {movement(kCash, -6500, "withdraw", true), movement(kCash, 10000, "add"),
                  movement(kCash, -100, "retiro", true), movement(kCard, 200, "ingreso")};
  in.movements[0].description = QStringLiteral("  Pago proveedor pan ");
  in.movements[2].description = QStringLiteral("   ");
  const ClosingFigures f = computeClosingFigures(in);
  ASSERT_EQ(f.movements.size(), 4u);
  // The description is trimmed and follows the personal-expense prefix. A blank or missing one
  // falls back to "Movimiento".
  EXPECT_EQ(f.movements[0].detail, QStringLiteral("GASTO PERSONAL - Pago proveedor pan"));
  EXPECT_EQ(f.movements[1].detail, QStringLiteral("Movimiento"));
  EXPECT_EQ(f.movements[2].detail, QStringLiteral("GASTO PERSONAL - Movimiento"));
  EXPECT_EQ(f.deposits, 1020000);
  EXPECT_EQ(f.withdrawals, 660000);
  // Personal expenses are a part of the withdrawals, not an extra amount. They are equal here
  // because both withdrawals are personal.
  EXPECT_EQ(f.personalExpenses, 660000);
}

// The floats are in the shifts' counts, so the close expects them too: its
// difference is the sum of the shifts' own differences.
TEST(ClosingFigures, FromShiftsTheFloatsAreExpected) {
  ClosingFiguresInput in;
  in.methods = twoMethods();
  in.payments = {sale(kCash, 20), sale(kCard, 30)};
  in.shiftsEnabled = true;
  // Cash expects 20 in sales plus the floats of 100 and 0, which makes 120. The shifts counted 118
  // + 0 in cash and 31 by card, so the difference is 149 - 150 = -1, the same as -2 + 0 + 1 from
  // the rows.
  in.shiftOpeningAmounts = {100.0, 0.0};
  in.shiftCountRows = {WorkShiftDetailModel{0, 1, QStringLiteral("Efectivo"), 120, 118, -2},
                       WorkShiftDetailModel{0, 2, QStringLiteral("Efectivo"), 0, 0, 0},
                       WorkShiftDetailModel{0, 2, QStringLiteral("Tarjeta"), 30, 31, 1}};
  const ClosingFigures f = computeClosingFigures(in);
  EXPECT_TRUE(f.countedFromShifts);
  EXPECT_EQ(f.methods[0].expected, 12000);
  EXPECT_EQ(f.methods[0].counted, 11800);
  EXPECT_EQ(f.methods[1].counted, 3100);
  EXPECT_EQ(f.difference, -100);
  EXPECT_EQ(f.balanceStatus, QStringLiteral("faltante"));

  // Typed counts win over the shifts, and then the float stays out.
  in.countedTexts = {{QStringLiteral("Efectivo"), QStringLiteral("20")},
                     {QStringLiteral("Tarjeta"), QStringLiteral("30")}};
  // The same input is computed again with only the typed texts added. Cash now expects just its 20
  // in sales, and 20 + 30 typed balances.
  const ClosingFigures typed = computeClosingFigures(in);
  EXPECT_FALSE(typed.countedFromShifts);
  EXPECT_EQ(typed.methods[0].expected, 2000);
  EXPECT_EQ(typed.balanceStatus, QStringLiteral("ok"));
}

TEST(ClosingFigures, ShiftCloseFigures) {
  const AmountsByMethod expected{{QStringLiteral("Efectivo"), 120.0}, {QStringLiteral("Tarjeta"), 30.0}};
  // "Extra" has no expected amount, so its 99 is left out: (118 - 120) + (31 - 30) = -1.
  const ShiftCloseFigures counted = computeShiftCloseFigures(expected, {{QStringLiteral("Efectivo"), 118.0},
                                                                        {QStringLiteral("Tarjeta"), 31.0},
                                                                        {QStringLiteral("Extra"), 99.0}});
  EXPECT_EQ(counted.countedCash, 11800);
  EXPECT_EQ(counted.difference, -100);  // only the stored keys
  // Nothing counted: minus every method's expected amount, not only the cash.
  const ShiftCloseFigures nothing = computeShiftCloseFigures(expected, {});
  EXPECT_EQ(nothing.countedCash, 0);
  EXPECT_EQ(nothing.difference, -15000);
}

TEST(ClosingFigures, ShiftReportRecord) {
  WorkShiftModel shift;
  shift.id = 12;
  shift.userId = 9;
  shift.startTime = QDateTime(QDate(2026, 3, 5), QTime(9, 5));
  shift.endTime = QDateTime(QDate(2026, 3, 5), QTime(21, 5));
  shift.openingAmount = 1000;
  shift.difference = -2;
  const std::vector<WorkShiftDetailModel> rows{WorkShiftDetailModel{0, 12, QStringLiteral("Efectivo"), 1700, 1698, -2}};
  // One movement is negative and the other positive; the report prints both without a sign and
  // tells them apart by type.
  std::vector<CashMovementModel> moves{movement(kCash, -500, "withdraw"), movement(kCash, 200, "ADD")};
  moves[0].description = QStringLiteral("Hielo");
  const ClosingReportData r(buildShiftReport(shift, rows, QStringLiteral("Desconocido"), moves, QDateTime()));
  const auto& v = r.values();
  EXPECT_EQ(v.size(), 17u);
  EXPECT_FALSE(r.contains("shiftsList"));
  // The record keeps its keys in the order they were added: sorted by name, "additions" would come
  // before "reportTitle".
  EXPECT_EQ(v.begin().key(), "reportTitle");
  EXPECT_EQ(v["openTime"], "09:05 AM");
  EXPECT_EQ(v["closeTime"], "09:05 PM");
  EXPECT_EQ(v["userOpen"], "Desconocido");
  EXPECT_EQ(v["withdrawals"], "500.00");
  EXPECT_EQ(v["additions"], "200.00");
  EXPECT_EQ(v["totalSales"], "1000.00");  // 1700 - 1000 - 200 + 500
  EXPECT_EQ(v["difference"], "-2.00");
  // The stored words are replaced by display words: "withdraw" becomes "Retiro" and "ADD" becomes
  // "Ingreso".
  EXPECT_EQ(v["movementsList"][0]["type"], "Retiro");
  EXPECT_EQ(v["movementsList"][0]["amount"], "500.00");
  EXPECT_EQ(v["movementsList"][1]["type"], "Ingreso");
  EXPECT_EQ(v["movementsList"][1]["detail"], "Movimiento");
}

}  // namespace
