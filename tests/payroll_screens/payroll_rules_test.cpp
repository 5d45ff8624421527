// The payroll screens' rules without widgets, and the employee voucher's pages.

#include "services/payroll/employee_voucher_pdf.h"
#include "services/printing/layout/document_layout.h"
#include "services/printing/layout/laid_out_document.h"
#include "base/format/payroll_amount.h"
#include "state/payroll/payroll_form_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace payroll;

// The two flags say that mail and print succeeded, and the two optional texts are their errors. An
// error wins over its flag: the fourth row has the mail flag set together with an error, so the
// text drops "correo enviado" and adds a "Correo:" line instead. With both errors, only "Periodo
// cerrado" stays in the first sentence.
TEST(PayrollRulesTest, CloseSummaryFollowsTheOutcome) {
  // It starts with its own line break and comes once, after the last problem, even when both mail
  // and print failed.
  const QString retry = QStringLiteral("\nPuedes reintentarlo desde Historial de planillas.");
  struct Case {
    PayrollCloseResult result;
    QString text;
    // A plain success stays for 4000 ms. A text with problems has more lines to read and stays for
    // 8000.
    int duration;
    bool problems;
  };
  const Case cases[] = {
      {{false, std::nullopt, false, std::nullopt}, QStringLiteral("Periodo cerrado"), 4000, false},
      {{true, std::nullopt, false, std::nullopt}, QStringLiteral("Periodo cerrado, correo enviado"), 4000, false},
      {{true, std::nullopt, true, std::nullopt},
       QStringLiteral("Periodo cerrado, correo enviado, reporte impreso"),
       4000,
       false},
      {{true, QStringLiteral("Sin conexión a internet."), true, std::nullopt},
       QStringLiteral("Periodo cerrado, reporte impreso.\nCorreo: Sin conexión a internet.") + retry,
       8000,
       true},
      {{true, QStringLiteral("X"), true, QStringLiteral("No se pudo imprimir el reporte.")},
       QStringLiteral("Periodo cerrado.\nCorreo: X\nImpresión: No se pudo imprimir el reporte.") + retry,
       8000,
       true},
  };
  for (const Case& c : cases) {
    const CloseSummary s = closeSummary(c.result);
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.durationMs, c.duration);
    EXPECT_EQ(s.hasProblems, c.problems);
  }
}

// The rows agree with base × hours / 80, taken to a multiple of five. For 250000 and half an hour
// that is 1562.5, which becomes 1565; for 333333 it is about 2083.3, which becomes 2085. A base of
// zero gives zero whatever the hours.
TEST(PayrollRulesTest, OvertimeIsRoundedToFives) {
  struct Case {
    double base, hours, amount;
  };
  for (const Case& c : {Case{300000, 2.0, 7500}, Case{250000, 1.5, 4690}, Case{250000, 0.5, 1565},
                        Case{333333, 0.5, 2085}, Case{0, 3.0, 0}}) {
    SCOPED_TRACE(c.base);
    // Comparing doubles exactly works here because a multiple of five of this size has an exact
    // double form.
    EXPECT_EQ(overtimeAmount(c.base, c.hours), c.amount);
  }
  // One decimal is always shown, and only exactly one hour takes the singular; half an hour is
  // plural too.
  EXPECT_EQ(hourChoiceText(0.5), QStringLiteral("0.5 Horas"));
  EXPECT_EQ(hourChoiceText(1.0), QStringLiteral("1.0 Hora"));
  EXPECT_EQ(hourChoiceText(8.0), QStringLiteral("8.0 Horas"));
  EXPECT_EQ(overtimeNote(2.5, QStringLiteral("Inventario")),
            QStringLiteral("Tiempo extra: 2.5 horas (x 1.5). Inventario"));
  // The label is read back from the text of a note, so the wording of overtimeNote and this
  // reading have to change together. The number is shown as written, "3" and not "3.0". A note
  // that speaks of overtime without a number of hours gives no label at all.
  EXPECT_EQ(overtimeHoursLabel(QStringLiteral("Tiempo extra: 3 horas (x 1.5).")), QStringLiteral("3 Hrs"));
  EXPECT_EQ(overtimeHoursLabel(QStringLiteral("tiempo extra libre")), std::nullopt);
}

// A payroll amount is whole colones; a point or a comma only between groups of
// three digits, never read a thousand times too small nor cut.
TEST(PayrollRulesTest, PayrollAmountsReadOneWayOrNotAtAll) {
  // Both separators mean the same, so "350.000" and "350,000" are one amount, but one text may use
  // only one of them. Blanks around the number and leading zeros are accepted. Twelve digits are
  // the most that can be read, and a longer number is refused as a whole.
  const struct {
    const char* typed;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"350.000", 350000},
      {"350,000", 350000},
      {"350000", 350000},
      {" 1.500.000 ", 1500000},
      {"1,500,000", 1500000},
      {"0", 0},
      {"007", 7},
      {"999999999999", 999999999999},
      {"350.5", std::nullopt},  // a decimal, not a thousands group
      {"350.00", std::nullopt},
      {"350.0000", std::nullopt},
      {"3500.000", std::nullopt},   // a first group of four
      {"1,000.000", std::nullopt},  // two kinds of separator
      {".500", std::nullopt},
      {"500.", std::nullopt},
      {"1..000", std::nullopt},
      {"-5", std::nullopt},
      {"abc", std::nullopt},
      {"12a", std::nullopt},
      {"", std::nullopt},
      {"1234567890123", std::nullopt},  // a 13th digit
      {"１２", std::nullopt},           // only ASCII digits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The decoding matters for the last row: each full-width digit is three bytes in the literal
    // and must arrive as one character, which a general digit test would accept.
    EXPECT_EQ(readPayrollAmount(QString::fromUtf8(c.typed)), c.value);
  }
  // Amounts are written with commas only, whichever separator was typed, and the minus stands
  // before the first group. The writer takes negative values although the reader refuses a minus,
  // so a text such as "-2,500" cannot be read back.
  for (const auto& [value, text] : {std::pair<std::int64_t, const char*>{0, "0"},
                                    {999, "999"},
                                    {1000, "1,000"},
                                    {350000, "350,000"},
                                    {1500000, "1,500,000"},
                                    {-2500, "-2,500"}})
    EXPECT_EQ(payrollAmountText(value), QString::fromUtf8(text)) << value;
  // What leaves the field: grouped when it reads, else as typed (with its message).
  EXPECT_EQ(regroupedAmount(QStringLiteral("350.000")), QStringLiteral("350,000"));
  // Text that cannot be read stays exactly as typed, so the user still sees what the message is
  // about.
  EXPECT_EQ(regroupedAmount(QStringLiteral("350.5")), QStringLiteral("350.5"));
  EXPECT_EQ(salaryError(QStringLiteral("350.000")), std::nullopt);
  // A field with only blanks counts as empty and asks for a value; it is not reported as
  // unreadable.
  EXPECT_EQ(salaryError(QStringLiteral(" ")), QStringLiteral("Requerido"));
  EXPECT_EQ(salaryError(QStringLiteral("350.5")), QString::fromUtf8(kUnreadableAmountText));
}

// The checks run in order: an empty text, then an unreadable one, then the balance. The first two
// hold for each type shown. The balance limits vale and deduccion but not abono, so 999,999 may be
// paid in while the salary stands at -10. Taking the whole salary is allowed: 250,000 of 250,000
// passes and 250,001 does not.
TEST(PayrollRulesTest, AmountChecksAgainstTheCurrentSalary) {
  struct Case {
    MovementType type;
    const char* amount;
    double salary;
    std::optional<QString> error;
  };
  const QString exceeds = QStringLiteral("Excede el saldo disponible");
  const Case cases[] = {
      {MovementType::vale, "", 1000, QStringLiteral("Requerido")},
      {MovementType::abono, "50.5", 1000, QString::fromUtf8(kUnreadableAmountText)},
      {MovementType::abono, "abc", 1000, QString::fromUtf8(kUnreadableAmountText)},
      {MovementType::vale, "250,000", 250000, std::nullopt},
      {MovementType::vale, "250.000", 250000, std::nullopt},
      {MovementType::vale, "250.001", 250000, exceeds},
      {MovementType::deduccion, "1", -10, exceeds},
      {MovementType::vale, "1", -0.5, exceeds},
      {MovementType::abono, "999.999", -10, std::nullopt},
      {MovementType::vale, "100", 100.004, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    // The comparison covers both sides of the optional: an error where none is expected fails, and
    // so does a missing or different one.
    EXPECT_EQ(amountError(c.type, QString::fromUtf8(c.amount), c.salary), c.error);
  }
}

// The sign is tested before the comparison with the base: -1 of 100 is below the base as well, yet
// it counts as negative. Zero is not negative, only reduced. The comparison has no tolerance, so
// one hundredth above or below the base already leaves the complete state.
TEST(PayrollRulesTest, SalaryCardStates) {
  struct Case {
    double current, base;
    SalaryState state;
    const char* text;
  };
  for (const Case& c : {Case{-1, 100, SalaryState::negative, "Saldo en negativo"},
                        Case{0, 100, SalaryState::reduced, "Con rebajos aplicados"},
                        Case{99.99, 100, SalaryState::reduced, "Con rebajos aplicados"},
                        Case{100, 100, SalaryState::complete, "Salario Completo"},
                        Case{100.01, 100, SalaryState::bonus, "Con Bonificaciones"}}) {
    EXPECT_EQ(salaryState(c.current, c.base), c.state);
    EXPECT_EQ(salaryStateText(c.state), QString::fromUtf8(c.text));
  }
  // The sign between the two parts comes from the number, while the amount arrives as ready text
  // without a sign. A caller must pass the absolute amount as text, or the line would show two
  // signs.
  EXPECT_EQ(pastFooterLine(QStringLiteral("₡300,000.00"), -30000, QStringLiteral("₡30,000.00")),
            QStringLiteral("Base: ₡300,000.00 - Movs: ₡30,000.00"));
  // -0.001 is shown as 0.00, so it takes the plus; a minus before a zero would be misleading.
  EXPECT_EQ(pastFooterLine(QStringLiteral("₡1.00"), -0.001, QStringLiteral("₡0.00")),
            QStringLiteral("Base: ₡1.00 + Movs: ₡0.00"));
}

class VoucherPdfTest : public ::testing::Test {
protected:
  // The print time is fixed so that the printed date can be compared, and it lies in the afternoon
  // so that 14:05 has to come out as 02:05 PM.
  static VoucherContent content(MovementType type = MovementType::vale) {
    VoucherContent c;
    c.authorizedBy = QStringLiteral("Gerencia");
    c.currencySymbol = QStringLiteral("₡");
    c.employee.name = QStringLiteral("Ana Solís");
    c.employee.baseSalary = 300000;
    c.note = QStringLiteral("Adelanto de quincena");
    c.type = type;
    c.amount = 5000;
    c.printedAt = QDateTime(QDate(2026, 1, 7), QTime(14, 5));
    return c;
  }
  // An empty phone is how a test asks for a voucher without the telephone line.
  static BillingPreviewModel design(const char* paper, const char* phone = "2222-3333") {
    BillingPreviewModel d;
    d.paperSize = QString::fromUtf8(paper);
    d.businessName = QStringLiteral("Panadería Sol");
    d.phone = QString::fromUtf8(phone);
    return d;
  }
  // The lines are joined with a line break, so a search matches only text that the layout kept on
  // one line.
  static QString pageText(const doc::LaidOutPage& page) { return page.textLines().join(u'\n'); }
};

// The widths are millimetres turned into points: 80 × 72 / 25.4 is 226.77. A voucher is always a
// roll here, so a design set to A4 falls back to the 80 mm one. Only the wide roll has side
// margins.
TEST_F(VoucherPdfTest, TwoRollPagesOfThePaperWidth) {
  struct Case {
    const char* paper;
    double width;
    double side;
  };
  for (const Case& c :
       {Case{"80mm", 226.77, 10}, Case{"A4", 226.77, 10}, Case{"58mm", 164.41, 0}, Case{"44mm", 124.72, 0}}) {
    SCOPED_TRACE(c.paper);
    const doc::Document d = generateMovementPdf(design(c.paper), content());
    EXPECT_NEAR(d.page.width, c.width, 0.01);
    EXPECT_EQ(d.page.margins.left, c.side);
    EXPECT_TRUE(d.page.isRoll());
    const doc::LaidOutDocument laid = doc::layoutDocument(d);
    // The checks below index both pages, so the test has to stop here when one is absent.
    ASSERT_EQ(laid.pages.size(), 2u);
    const QString original = pageText(laid.pages[0]);
    EXPECT_TRUE(original.contains(QStringLiteral("VALE")));
    // "VALE" is also part of "VALE (COPIA)", so finding it does not prove that the page is the
    // original; the missing copy mark does.
    EXPECT_FALSE(original.contains(QStringLiteral("(COPIA)")));
    EXPECT_TRUE(pageText(laid.pages[1]).contains(QStringLiteral("VALE (COPIA)")));
    EXPECT_TRUE(original.contains(QStringLiteral("₡5,000.00")));
    EXPECT_TRUE(original.contains(QStringLiteral("07/01/2026")));
  }
  {
    // The loop asks every width for the date alone. Date and time together on one line are asked
    // only of the 80 mm roll.
    const QString wide = pageText(doc::layoutDocument(generateMovementPdf(design("80mm"), content())).pages[0]);
    EXPECT_TRUE(wide.contains(QStringLiteral("07/01/2026 02:05 PM"))) << wide.toStdString();
  }
  // The layout is kept in a variable because findText returns a pointer into its page, which would
  // dangle after a temporary.
  const doc::LaidOutDocument small = doc::layoutDocument(generateMovementPdf(design("44mm"), content()));
  const doc::TextItem* title = small.pages[0].findText(QStringLiteral("VALE"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->style.size, 12);
  const doc::TextItem* detail = small.pages[0].findText(QStringLiteral("Adelanto de quincena"));
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->style.size, 8);
}

TEST_F(VoucherPdfTest, OptionalLinesAndOvertimeHours) {
  VoucherContent c = content(MovementType::bono);
  // The note names two different hour counts, so the check for "1.5 Horas" shows that the loose "3
  // horas" in the free text is not taken for the quantity.
  c.note = QStringLiteral("Horas: 1.5. cubrió 3 horas");
  c.amount = 5625;
  c.hours = 1.5;
  const QString text = pageText(doc::layoutDocument(generateMovementPdf(design("80mm", ""), c)).pages[0]);
  EXPECT_FALSE(text.contains(QStringLiteral("Tel:")));
  EXPECT_TRUE(text.contains(QStringLiteral("N/A")));
  EXPECT_TRUE(text.contains(QStringLiteral("CANTIDAD:")));
  EXPECT_TRUE(text.contains(QStringLiteral("1.5 Horas"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("TIEMPO EXTRA")));

  // Without stored hours they are worked out from the amount and the base salary: 7500 × 80 /
  // 300000 is 2.0.
  c.hours.reset();
  c.note = QStringLiteral("Horas: 2.0. Inventario");
  c.amount = 7500;
  EXPECT_EQ(voucherHoursText(c), QStringLiteral("2.0 Horas"));
  // With no base salary there is nothing to divide by, so the answer is N/A even though the note
  // still says 2.0.
  c.employee.baseSalary = 0;
  EXPECT_EQ(voucherHoursText(c), QStringLiteral("N/A"));
}

}  // namespace
