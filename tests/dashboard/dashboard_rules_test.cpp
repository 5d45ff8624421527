// The dashboard's rules without widgets: the header's five states, the day's
// summary, the opening amount, the table's texts and the panel's width.

#include "state/dashboard/dashboard_rules.h"

#include <gtest/gtest.h>

namespace {

// An invoice with just the fields the rules read; the status keeps the model's default unless
// `voided` is set.
InvoiceModel dashboardInvoice(qint64 id, double total, qint64 closure, bool voided = false, bool credit = false) {
  InvoiceModel m;
  m.id = id;
  m.total = total;
  m.fiscalCloseId = closure;
  m.isCredit = credit;
  if (voided) m.status = QStringLiteral("voided");
  return m;
}

TEST(DashboardRulesTest, HeaderStateFollowsTheFirstRowThatApplies) {
  // Every combination of the five inputs against the table.
  for (int bits = 0; bits < 32; ++bits) {
    // The bits stand for the admin session, the open closure, shifts enabled, some shift open and
    // the own shift, from lowest to highest. For example 14 = 2 + 4 + 8 is an open closure with
    // shifts on and a shift that is not the user's, which gives state 4.
    const HeaderInputs in{bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8), bool(bits & 16)};
    // The order of the tests below is the rule itself: an admin session wins even with a closure
    // open, and a missing closure wins over the shift checks. State 5 is what remains.
    int expected = 5;
    if (in.adminSession)
      expected = 1;
    else if (!in.openClosure)
      expected = 2;
    else if (in.shiftsEnabled && !in.anyShiftOpen)
      expected = 3;
    else if (in.shiftsEnabled && !in.ownShift)
      expected = 4;
    const HeaderState s = headerStateFor(in);
    SCOPED_TRACE(bits);
    EXPECT_EQ(s.number, expected);
    // Shifts off never give states 3 or 4.
    if (!in.shiftsEnabled) {
      EXPECT_TRUE(s.number != 3 && s.number != 4);
    }
    EXPECT_EQ(s.locked, expected == 1 || expected == 4);
    // A message is present exactly when the header is locked, so one can be relied on to imply the
    // other.
    EXPECT_EQ(s.lockMessage.has_value(), s.locked);
  }
  struct Row {
    HeaderInputs in;
    QString title, label;
    HeaderAction action;
    HeaderColor color;
    std::optional<QString> lock;
  };
  // One row for each state, from 1 to 5. States 2 and 5 share a title, so the button's label and
  // action are what tell them apart.
  const Row rows[] = {
      {{true, false},
       "Sesión de administrador",
       "Nueva Venta",
       HeaderAction::salesBlocked,
       HeaderColor::muted,
       QStringLiteral("Las ventas están bloqueadas mientras dure la sesión de admin.")},
      {{false, false, true},
       "Panel principal",
       "Abrir Caja Global",
       HeaderAction::openRegister,
       HeaderColor::primary,
       std::nullopt},
      {{false, true, true, false},
       "Turno inactivo",
       "Abrir Nuevo Turno",
       HeaderAction::newShift,
       HeaderColor::warning,
       std::nullopt},
      // The own shift still being read counts as none.
      {{false, true, true, true, false},
       "Turno ajeno activo",
       "Nueva Venta",
       HeaderAction::shiftConflict,
       HeaderColor::muted,
       QStringLiteral("Acceso restringido: Turno de otro usuario en curso.")},
      {{false, true, false, false, false},
       "Panel principal",
       "Nueva Venta",
       HeaderAction::goToSales,
       HeaderColor::success,
       std::nullopt},
  };
  for (const Row& r : rows) {
    const HeaderState s = headerStateFor(r.in);
    EXPECT_EQ(s.title, r.title);
    EXPECT_EQ(s.buttonLabel, r.label);
    EXPECT_EQ(s.action, r.action);
    EXPECT_EQ(s.color, r.color);
    EXPECT_EQ(s.lockMessage, r.lock);
  }
}

TEST(DashboardRulesTest, SummaryCountsVoidedSalesWithoutSummingThem) {
  const std::vector<InvoiceModel> invoices = {dashboardInvoice(1, 1000.10, 7), dashboardInvoice(2, 2500, 7, true),
                                              dashboardInvoice(3, 0.20, 7), dashboardInvoice(4, 9999, 6)};
  // For closure 7 the sum is 1000.10 + 0.20 = 1000.30. The voided 2500 is left out of the sum but
  // makes the count 3, and the 9999 belongs to closure 6.
  const DaySummary open = summarizeDay(invoices, 7);
  EXPECT_DOUBLE_EQ(open.salesTotal, 1000.30);
  EXPECT_EQ(open.invoiceCount, 3);
  // Without a closure the summary is zero; it does not fall back to adding up all invoices.
  const DaySummary none = summarizeDay(invoices, std::nullopt);
  EXPECT_EQ(none.salesTotal, 0.0);
  EXPECT_EQ(none.invoiceCount, 0);
}

TEST(DashboardRulesTest, OpeningAmountIsFilteredAsTypedAndReadStrictly) {
  // The comma, minus, space and letter are dropped, while the digits and the point stay in order.
  EXPECT_EQ(openingAmountFilter(QStringLiteral("1,500.5-0 a")), QStringLiteral("1500.50"));
  const struct {
    const char* text;
    std::optional<double> amount;
  } cases[] = {{"0", 0.0},           {"1500.50", 1500.5},  {" 12 ", 12.0},
               {"", std::nullopt},   {".", std::nullopt},  {"1.2.3", std::nullopt},
               {"-5", std::nullopt}, {"+5", std::nullopt}, {"1e3", std::nullopt},
               {"inf", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(readOpeningAmount(QString::fromUtf8(c.text)), c.amount) << c.text;
  EXPECT_EQ(openingAnnouncement(1500.5), QStringLiteral("Caja operativa iniciada con ₡1500.50"));
  EXPECT_EQ(openingAnnouncement(0), QStringLiteral("Caja operativa iniciada con ₡0.00"));
}

TEST(DashboardRulesTest, TableTexts) {
  // Chips: the 18-character limit, the credit prefix, an unknown method.
  EXPECT_EQ(paymentChipLabel(QStringLiteral("Transferen"), 3, true), QStringLiteral("Crédito Transferen"));    // 18
  // The prefix counts towards the limit: 8 + 12 = 20 characters, so the first 17 are kept and a
  // point makes 18.
  EXPECT_EQ(paymentChipLabel(QStringLiteral("Transferenci"), 3, true), QStringLiteral("Crédito Transfere."));  // 20
  EXPECT_EQ(paymentChipLabel(QStringLiteral("123456789012345678"), 3, false), QStringLiteral("123456789012345678"));
  EXPECT_EQ(paymentChipLabel(QStringLiteral("1234567890123456789"), 3, false), QStringLiteral("12345678901234567."));
  // Without a name the label is built from the method's id.
  EXPECT_EQ(paymentChipLabel(std::nullopt, 7, false), QStringLiteral("M-7"));

  PaymentModel down;
  down.amount = 5000;
  // The suffix starts with a space so it can be appended directly, and it needs both a credit sale
  // and a payment.
  EXPECT_EQ(creditPaidSuffix(dashboardInvoice(1, 20000, 1, false, true), {down}), QStringLiteral(" (5000)"));
  EXPECT_EQ(creditPaidSuffix(dashboardInvoice(1, 20000, 1, false, true), {}), QString());
  EXPECT_EQ(creditPaidSuffix(dashboardInvoice(1, 20000, 1, false, false), {down}), QString());

  // A voided sale disables the button whatever the permission. Without permission the button stays
  // enabled but locked, because the tap is what starts the unlocking.
  const struct {
    bool voided, can, enabled, locked;
    const char* tip;
  } buttons[] = {{true, true, false, false, "Ya anulada"},
                 {true, false, false, false, "Ya anulada"},
                 {false, true, true, false, "Anular venta"},
                 {false, false, true, true, "Sin permiso — toca para desbloquear"}};
  for (const auto& b : buttons) {
    const VoidButtonState s = voidButtonState(b.voided, b.can);
    EXPECT_EQ(s.enabled, b.enabled);
    EXPECT_EQ(s.locked, b.locked);
    EXPECT_EQ(s.tooltip, QString::fromUtf8(b.tip));
  }

  InvoiceModel a = dashboardInvoice(1, 1, 1), b = dashboardInvoice(2, 1, 1);
  a.date = QDateTime(QDate(2026, 1, 15), QTime(9, 0, 0));
  b.date = a.date.addSecs(1);
  // The older invoice goes in first, so the order has to change for the check to pass.
  const auto sorted = newestFirst({a, b});
  EXPECT_EQ(sorted.front().id, 2);

  // The switch lies at 900 itself: 899 still gets the wide factor and 900 the narrow one.
  EXPECT_EQ(editModalWidthFactor(899), 0.85);
  EXPECT_EQ(editModalWidthFactor(900), 0.4);
}

}  // namespace
