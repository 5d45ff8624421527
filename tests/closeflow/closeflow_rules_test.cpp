// The register screens' decisions without widgets: the body's heights, the
// card's texts, who sees which amounts, the count indicators, the input rule
// of the count fields, the confirmation wording and the sign-in's branch.

#include "domain/settings/general_settings_model.h"
#include "state/access/sign_in_flow.h"
#include "state/register/register_view_rules.h"

#include <gtest/gtest.h>

namespace {

// Passed to the difference texts as their formatter. They put the sign in front of the result
// themselves: -25000 cents read -₡250.00, where formatting the negative amount here would give
// ₡-250.00.
QString moneyText(double amount) { return QStringLiteral("₡") + cardAmount(amount); }

}  // namespace

// The rows fit this arithmetic: from 1400 wide, with the right held, the main row takes 65% of the
// height below 850 and 70% from there on, cut to a whole number, and the recent list gets the rest
// less 24. For 849 that is 551 and 849 - 551 - 24 = 274; for 850 it is 595 and 231. Without the
// right, 1600 by 800 gives 800 - 40 = 760 and the hidden-history notice.
TEST(CloseFlowRules, BodyHeightsFollowWidthHeightAndTheRight) {
  const struct {
    int width, height;
    bool right;
    int main, recent;
    bool showsRecent, showsHidden;
  } cases[] = {
      {1399, 800, true, 800, 0, false, false},  {1399, 800, false, 800, 0, false, false},
      {1400, 800, true, 520, 256, true, false}, {1400, 900, true, 630, 246, true, false},
      {1400, 849, true, 551, 274, true, false}, {1400, 850, true, 595, 231, true, false},
      {1600, 800, false, 760, 0, false, true},
  };
  for (const auto& c : cases) {
    const RegisterBodyLayout l = registerBodyLayout(c.width, c.height, c.right);
    const std::string at = std::to_string(c.width) + "x" + std::to_string(c.height) + (c.right ? " right" : "");
    EXPECT_EQ(l.mainRowHeight, c.main) << at;
    EXPECT_EQ(l.recentHeight, c.recent) << at;
    EXPECT_EQ(l.showsRecent, c.showsRecent) << at;
    EXPECT_EQ(l.showsHiddenHistory, c.showsHidden) << at;
  }
}

TEST(CloseFlowRules, CardTextsAndTheAdministrator) {
  EXPECT_EQ(cardAmount(2500000.5), QStringLiteral("2,500,000.50"));
  EXPECT_EQ(cardAmount(-1500), QStringLiteral("-1,500.00"));
  EXPECT_EQ(cardAmount(0.125), QStringLiteral("0.13"));  // halves away from zero
  EXPECT_EQ(cardTime(QDateTime(QDate(2026, 3, 5), QTime(9, 5))), QStringLiteral("9:05"));
  EXPECT_EQ(cardTime(QDateTime(QDate(2026, 3, 5), QTime(14, 30))), QStringLiteral("14:30"));
  EXPECT_TRUE(isRegisterAdministrator(QStringLiteral("admin")));
  EXPECT_FALSE(isRegisterAdministrator(QStringLiteral("Admin")));
  EXPECT_FALSE(isRegisterAdministrator(std::nullopt));
  EXPECT_EQ(accessDeniedText(QStringLiteral("cerrar caja")),
            QStringLiteral("Acceso denegado: No tienes permiso para cerrar caja."));
}

TEST(CloseFlowRules, VisibilityNeedsTheMasterSwitchItsOwnSwitchNoAdministratorAndNoReveal) {
  GeneralSettingsModel s;
  // These switches stay on through the loop, so its rows depend only on the master switch, the
  // user and the reveal.
  s.hideCashInClosing = true;
  s.hideClosingIndicator = true;
  s.hideCurrentBoxData = true;
  s.hideCashInMovements = true;
  const struct {
    const char* what;
    bool master;
    std::optional<QString> user;
    bool revealed;
    bool hidden;
  } cases[] = {
      {"master off", false, QStringLiteral("cajero"), false, false},
      {"cashier", true, QStringLiteral("cajero"), false, true},
      {"admin", true, QStringLiteral("admin"), false, false},
      {"Admin is a cashier here", true, QStringLiteral("Admin"), false, true},
      {"nobody signed in", true, std::nullopt, false, true},
      {"revealed", true, QStringLiteral("cajero"), true, false},
  };
  // The settings are shared and only their master switch changes per row. In the revealed row the
  // figures part: data and indicator are shown, while revealed and master together still hide the
  // summary.
  for (const auto& c : cases) {
    s.showCurrentSaleData = c.master;
    const AmountVisibility v = amountVisibility(&s, c.user, c.revealed);
    EXPECT_EQ(v.hideSensitiveData, c.hidden) << c.what;
    EXPECT_EQ(v.hideIndicator, c.hidden) << c.what;
    // The card offers no reveal.
    EXPECT_EQ(v.hideSummary, c.hidden || (c.revealed && c.master)) << c.what;
  }
  // Each figure follows its own switch; unloaded settings hide nothing.
  s.showCurrentSaleData = true;
  s.hideClosingIndicator = false;
  const AmountVisibility own = amountVisibility(&s, QStringLiteral("cajero"), false);
  EXPECT_TRUE(own.hideSensitiveData);
  EXPECT_FALSE(own.hideIndicator);
  const AmountVisibility none = amountVisibility(nullptr, QStringLiteral("cajero"), false);
  EXPECT_FALSE(none.hideSensitiveData || none.hideIndicator || none.hideSummary || none.hideMovements);
  EXPECT_TRUE(isSensitiveMethod(QStringLiteral("Efectivo")));
  EXPECT_TRUE(isSensitiveMethod(QStringLiteral("Tarjeta")));
  EXPECT_FALSE(isSensitiveMethod(QStringLiteral("Transferencia")));
}

// The tolerance includes its edge: 15500.01 against 15500 is OK, 15500.02 is not and shows
// (+0.02). A count of 0 is treated like an empty field, and text that is no number gives no
// indicator either.
TEST(CloseFlowRules, RowIndicatorsAreOkWithinOneCentAndTotalsOnlyAtZero) {
  const struct {
    double expected;
    const char* counted;
    const char* text;
    AmountTone tone;
  } rows[] = {
      {15500, "", "", AmountTone::neutral},  // nothing counted: no indicator
      {15500, "0", "", AmountTone::neutral},
      {15500, "15,500", "OK", AmountTone::success},
      {15500, "15500.01", "OK", AmountTone::success},  // one cent is balanced in a row
      {15500, "15499.99", "OK", AmountTone::success},
      {15500, "15500.02", "(+0.02)", AmountTone::success},
      {19000, "18,750", "(-250.00)", AmountTone::error},
      {1000, "2,234.5", "(+1,234.50)", AmountTone::success},
      {0.3, "abc", "", AmountTone::neutral},
  };
  for (const auto& r : rows) {
    const CountIndicator i = countIndicator(r.expected, QString::fromUtf8(r.counted));
    EXPECT_EQ(i.text, QString::fromUtf8(r.text)) << r.counted;
    EXPECT_EQ(i.tone, r.tone) << r.counted;
  }
  // The totals block balances only at 0 cents.
  EXPECT_EQ(closingDifferenceText(0, false, moneyText).text, QStringLiteral("OK"));
  // Amounts come in as whole cents, so 1 is 0.01 and -25000 is -250.00. There is no tolerance
  // here: the one cent that a row calls OK is a surplus in the totals.
  EXPECT_EQ(closingDifferenceText(1, false, moneyText).text, QStringLiteral("+₡0.01"));
  EXPECT_EQ(closingDifferenceText(-25000, false, moneyText).text, QStringLiteral("-₡250.00"));
  EXPECT_EQ(closingDifferenceText(-25000, false, moneyText).tone, AmountTone::error);
  EXPECT_EQ(closingDifferenceText(0, false, moneyText).tone, AmountTone::primary);
  // true hides the amount: only the word for a shortage or a surplus is left, even for one cent.
  EXPECT_EQ(closingDifferenceText(-1, true, moneyText).text, QStringLiteral("FALTANTE"));
  EXPECT_EQ(closingDifferenceText(1, true, moneyText).text, QStringLiteral("SOBRANTE"));
  // The shift's block uses other tones than the register's: success for balanced and primary for a
  // surplus, where the register has primary for balanced.
  EXPECT_EQ(shiftDifferenceText(0, false, moneyText).tone, AmountTone::success);
  EXPECT_EQ(shiftDifferenceText(100, false, moneyText).tone, AmountTone::primary);
}

// Only the keys of expected are summed, here 29,000 in all. The first row counts 18,750 + 10,000 =
// 28,750, which is 250 short: -25000 cents. With nothing counted the whole 29,000 is missing,
// -2900000. Sinpe is not among the keys, so its 500 changes nothing.
TEST(CloseFlowRules, TheDifferenceRunsOverTheExpectedKeysOnly) {
  const AmountsByMethod expected{{QStringLiteral("Efectivo"), 19000}, {QStringLiteral("Tarjeta"), 10000}};
  const struct {
    const char* what;
    QHash<QString, QString> texts;
    std::int64_t cents;
  } cases[] = {
      {"acceptance count",
       {{QStringLiteral("Efectivo"), QStringLiteral("18,750")}, {QStringLiteral("Tarjeta"), QStringLiteral("10000")}},
       -25000},
      {"nothing counted", {}, -2900000},
      {"commas or not",
       {{QStringLiteral("Efectivo"), QStringLiteral("1,500.5")}, {QStringLiteral("Tarjeta"), QStringLiteral("1500.5")}},
       -2599900},
      {"a vanished row counts nothing",
       {{QStringLiteral("Efectivo"), QStringLiteral("19000")},
        {QStringLiteral("Tarjeta"), QStringLiteral("10000")},
        {QStringLiteral("Sinpe"), QStringLiteral("500")}},
       0},
      {"0.30 + 0.60 is 0.90",
       {{QStringLiteral("Efectivo"), QStringLiteral("18999.3")},
        {QStringLiteral("Tarjeta"), QStringLiteral("10000.6")}},
       -10},
  };
  // The last row checks that fractions come out in exact cents: 0.70 short in cash and 0.60 over
  // on card leave -0.10, so -10.
  for (const auto& c : cases) EXPECT_EQ(countDifferenceCents(expected, c.texts), c.cents) << c.what;
  // cases[3] is the row with the extra Sinpe text: three texts go in and two come out. The index
  // has to follow if a row is added before it.
  EXPECT_EQ(countedTextsOf(expected, cases[3].texts).keys().size(), 2);
}

// A row shows when its amount is more than one cent from zero in either direction: 0.01 is
// dropped, 0.02 and -5 stay. Efectivo is kept even at 0.
TEST(CloseFlowRules, ShiftRowsShowBeyondOneCentAndCashAlways) {
  const AmountsByMethod totals{{QStringLiteral("Efectivo"), 0},
                               {QStringLiteral("Tarjeta"), 0.01},
                               {QStringLiteral("Sinpe"), 0.02},
                               {QStringLiteral("Transferencia"), -5}};
  QStringList names;
  for (const auto& [name, amount] : shownShiftRows(totals)) names << name;
  EXPECT_EQ(names, (QStringList{QStringLiteral("Efectivo"), QStringLiteral("Sinpe"), QStringLiteral("Transferencia")}));
}

// formatEditUpdate gets the field's whole text before and after the edit and returns what to show.
// When the new text has a second point, the old text comes back as it was, which is why each row
// carries both.
TEST(CloseFlowRules, CountFieldsGroupThousandsAndRefuseASecondPoint) {
  const struct {
    const char* old;
    const char* typed;
    const char* shown;
  } cases[] = {
      {"123,456", "1234567", "1,234,567"},
      {"1,234,567", "1,234,567.", "1,234,567."},
      {"1,234,567.", "1,234,567.5", "1,234,567.5"},
      {"1,234,567.5", "1,234,567.5.", "1,234,567.5"},  // a second point is refused
      {"5", "", ""},
      {"1,000", "1,000", "1,000"},
      {"", ".5", ".5"},
      {"", "0001234", "0,001,234"},  // leading zeros are not limited
      {"12", "1200.12345", "1,200.12345"},
  };
  // Grouping stops at the point: 1200.12345 becomes 1,200.12345, with the decimals neither grouped
  // nor cut to two places.
  for (const auto& c : cases) {
    EXPECT_EQ(formatEditUpdate(QString::fromUtf8(c.old), QString::fromUtf8(c.typed)), QString::fromUtf8(c.shown))
        << c.typed;
  }
}

TEST(CloseFlowRules, TheSixClosingConfirmations) {
  const AmountVisibility open;
  AmountVisibility hiddenData;
  hiddenData.hideSensitiveData = true;
  AmountVisibility hiddenIndicator;
  // Both flags are set, and the hidden indicator wins: a surplus of 15050 cents gets the same
  // title and tone as a balanced till. The hidden-amount line stays off too, as it would give away
  // that there is a difference.
  hiddenIndicator.hideIndicator = true;
  hiddenIndicator.hideSensitiveData = true;
  const QString closeTitle = QStringLiteral("¿Deseas cerrar la caja actual?");
  const struct {
    const char* what;
    std::int64_t cents;
    AmountVisibility v;
    QString title;
    AmountTone tone;
    bool hiddenLine;
    const char* messageStart;
  } cases[] = {
      {"indicator hidden", 15050, hiddenIndicator, closeTitle, AmountTone::primary, false,
       "La caja se cerrará con los montos"},
      {"balanced", 0, open, closeTitle, AmountTone::primary, false, "Una vez cerrada"},
      {"surplus hidden", 15050, hiddenData, QStringLiteral("Sobrante detectado"), AmountTone::success, true,
       "La caja tiene más dinero del esperado.\n¿Deseas cerrar la caja con este sobrante?"},
      {"surplus", 15050, open, QStringLiteral("Sobrante de ₡150.50"), AmountTone::success, false,
       "La caja tiene más dinero del esperado.\n¿Deseas cerrar la caja con este sobrante registrado?"},
      {"shortage hidden", -25000, hiddenData, QStringLiteral("Faltante detectado"), AmountTone::error, true,
       "La caja tiene menos dinero del esperado.\n¿Deseas cerrar la caja con este faltante?"},
      {"shortage", -25000, open, QStringLiteral("Faltante de ₡250.00"), AmountTone::error, false,
       "La caja tiene menos dinero del esperado.\n¿Deseas cerrar la caja con este faltante registrado?"},
  };
  for (const auto& c : cases) {
    const ConfirmCase k = closingConfirmCase(c.cents, c.v, QStringLiteral("₡"));
    EXPECT_EQ(k.title, c.title) << c.what;
    EXPECT_EQ(k.tone, c.tone) << c.what;
    EXPECT_EQ(k.showsHiddenAmountLine, c.hiddenLine) << c.what;
    // Only the start is compared, yet it is long enough to tell the hidden wording from the open
    // one: "sobrante?" against "sobrante registrado?".
    EXPECT_TRUE(k.message.startsWith(QString::fromUtf8(c.messageStart))) << c.what;
  }
  // One cent is not balanced in a dialog; thousands carry no separator; the
  // sign is the one given.
  EXPECT_EQ(closingConfirmCase(1, open, QStringLiteral("₡")).title, QStringLiteral("Sobrante de ₡0.01"));
  EXPECT_EQ(closingConfirmCase(-123456789, open, QStringLiteral("S/")).title,
            QStringLiteral("Faltante de S/1234567.89"));
}

// Hiding the indicator and hiding the data differ. Without the indicator even a balanced shift
// gets a neutral question and a box, so the title does not tell the result; with only the data
// hidden, a shortage is still named and just its amount is withheld.
TEST(CloseFlowRules, TheShiftSummaryCases) {
  const AmountVisibility open;
  AmountVisibility hiddenData;
  hiddenData.hideSensitiveData = true;
  AmountVisibility hiddenIndicator;
  hiddenIndicator.hideIndicator = true;
  const struct {
    const char* what;
    std::int64_t cents;
    AmountVisibility v;
    const char* title;
    bool box;
    const char* locked;
    const char* amount;
  } cases[] = {
      {"balanced", 0, open, "Caja Balanceada", false, "", ""},
      {"balanced, result hidden", 0, hiddenIndicator, "¿Deseas cerrar el turno?", true, "Resultado oculto", ""},
      {"surplus", 123450, open, "Sobrante Detectado", true, "", "+₡1,234.50"},
      {"shortage", -123450, open, "Faltante Detectado", true, "", "₡-1,234.50"},
      {"shortage, amount hidden", -100, hiddenData, "Faltante Detectado", true, "Monto Oculto", ""},
      {"balanced, amount hidden", 0, hiddenData, "Caja Balanceada", false, "", ""},
  };
  for (const auto& c : cases) {
    // The place of the sign depends on the direction: 123450 cents give +₡1,234.50, but -123450
    // give ₡-1,234.50, with the minus behind the currency sign.
    const ShiftSummaryCase k = shiftSummaryCase(c.cents, c.v, QStringLiteral("₡"));
    EXPECT_EQ(k.title, QString::fromUtf8(c.title)) << c.what;
    EXPECT_EQ(k.showsBox, c.box) << c.what;
    EXPECT_EQ(k.lockedText, QString::fromUtf8(c.locked)) << c.what;
    EXPECT_EQ(k.amountText, QString::fromUtf8(c.amount)) << c.what;
  }
}

// Withdrawals are held as negative amounts and summed with their sign: -6500 - 500 = -7000. The
// type decides which sum a movement goes to, so ingreso, neither add nor withdraw, counts in none.
TEST(CloseFlowRules, MovementTotalsNarrowToTheShift) {
  auto movement = [](QString type, double amount, std::optional<qint64> shift) {
    CashMovementModel m;
    m.type = std::move(type);
    m.amount = amount;
    m.workShiftId = shift;
    return m;
  };
  const std::vector<CashMovementModel> list{movement(QStringLiteral("add"), 10000, 7),
                                            movement(QStringLiteral("withdraw"), -6500, std::nullopt),
                                            movement(QStringLiteral("withdraw"), -500, 8),
                                            movement(QStringLiteral("ingreso"), 99, 7)};
  const MovementTotals all = movementTotals(list, std::nullopt);
  EXPECT_DOUBLE_EQ(all.additions, 10000);
  EXPECT_DOUBLE_EQ(all.withdrawals, -7000);
  // Narrowed to shift 7, only its own 10000 is left. The -6500 carries no shift and the -500 is
  // shift 8's, so withdrawals are 0.
  const MovementTotals shift = movementTotals(list, 7);
  EXPECT_DOUBLE_EQ(shift.additions, 10000);
  EXPECT_DOUBLE_EQ(shift.withdrawals, 0);
}

// The order of the questions matters. Without the flag nothing is recovered, whatever is open.
// With it, a missing closing comes next and clears the flag even if a shift is open. Only then
// does an open shift count, and just with shifts switched on; what is left is finishing the
// closing.
TEST(CloseFlowRules, TheSignInBranchOfALeftOverClose) {
  GeneralSettingsModel s;
  const struct {
    const char* what;
    bool flag;
    bool shifts;
    std::optional<qint64> closing;
    std::optional<qint64> shift;
    CloseRecovery decision;
  } cases[] = {
      {"no flag", false, true, 3, 41, CloseRecovery::none},
      {"flag, no open closing", true, true, std::nullopt, std::nullopt, CloseRecovery::clearStaleFlag},
      {"flag, no open closing, a shift", true, true, std::nullopt, 41, CloseRecovery::clearStaleFlag},
      {"shifts on, shift open", true, true, 3, 41, CloseRecovery::closeShift},
      {"shifts on, no shift", true, true, 3, std::nullopt, CloseRecovery::finishClosing},
      {"shifts off, shift open", true, false, 3, 41, CloseRecovery::finishClosing},
  };
  for (const auto& c : cases) {
    s.isClosingInProcess = c.flag;
    s.enableShifts = c.shifts;
    EXPECT_EQ(decideCloseRecovery(s, c.closing, c.shift), c.decision) << c.what;
  }
}
