// Golden transcripts of the voucher, payroll and report tickets on the
// recording Sunmi fake.

#include "../printing/print_test_support.h"

#include "services/register/sunmi_movement_template.h"
#include "services/payroll/sunmi_payroll_template.h"
#include "services/reports/sunmi_report_template.h"

#include <gtest/gtest.h>

namespace {

// Drives the ticket templates against the recording fake and compares the calls they make, written
// as text lines, with expected lines. Builder functions supply a filled-in input, a test changes
// the fields it is about, and transcriptOf runs the template's task and returns what was recorded.
// The clock is fixed before any ticket is built, so printed times are known in advance. Golden
// tests compare the leading lines in order, while variant tests look for single lines. Wrong
// payroll values go through failsWithWrongValue instead, which turns the expected exception into a
// bool.
class SunmiVoucherTest : public print_test::PrintHelperTest {
protected:
  void SetUp() override {
    // The local time 14:07 is handed over as UTC. A ticket that turns it back into local time then
    // shows 02:07 PM or 14:07 in whatever time zone the test runs.
    clock_.setNow(QDateTime(QDate(2026, 3, 5), QTime(14, 7)).toUTC());
    PrintHelperTest::SetUp();
    platform.enableSunmiRecorder();
  }
  // The recorded calls are cleared before the task is driven, so a test can print several tickets
  // in a row and each transcript leaves out the earlier ones.
  QStringList transcriptOf(QCoro::Task<void> task) {
    platform.clearCalls();
    drive(wrapVoid(std::move(task)));
    return sunmiTranscript();
  }
  // Awaiting inside the try block is what brings the task's exception here. Only PayrollValueError
  // counts as the expected failure: a normal finish gives false, and another exception type passes
  // on to the caller.
  static QCoro::Task<bool> failsWithWrongValue(QCoro::Task<void> task) {
    try {
      co_await std::move(task);
    } catch (const PayrollValueError&) {
      co_return true;
    }
    co_return false;
  }
  // Gives a void task a result, so that drive gets a task with a value here just as it does for
  // failsWithWrongValue.
  static QCoro::Task<int> wrapVoid(QCoro::Task<void> task) {
    co_await std::move(task);
    co_return 0;
  }
};

// Base input of the cash tickets with the optional shift and method both filled, so a variant can
// take one thing away. The date is ready-made text, so the test clock plays no part in it.
SunmiMovementInput withdrawal() {
  SunmiMovementInput in;
  in.businessName = QStringLiteral("Panadería La Espiga");
  in.phone = QStringLiteral("2222-3333");
  in.address = QStringLiteral("Avenida 2");
  in.cashierName = QStringLiteral("ana");
  in.closingNumber = 57;
  in.dateText = QStringLiteral("05/03/2026 02:07 PM");
  in.description = QStringLiteral("Compra de hielo");
  in.amount = 5000;
  in.methodName = QStringLiteral("Efectivo");
  in.type = QStringLiteral("withdraw");
  in.shiftNumber = 4;
  return in;
}

TEST_F(SunmiVoucherTest, CashVoucherWithdrawalWithShiftAndMethod) {
  const QStringList lines = transcriptOf(SunmiMovementTemplate::printMovement(withdrawal()));
  const QStringList expected = {
      "text 34bc Panadería La Espiga",
      "text 24c Tel: 2222-3333",
      "text 24c Avenida 2",
      "printSeparatorLine",
      "text 28bc RETIRO DE CAJA",
      "feed 1",
      "cols Cierre #:/6 24l | 57/6 24r",
      "cols Turno #:/6 24l | 4/6 24r",
      "cols Cajero:/6 24l | ana/6 24r",
      "cols Fecha:/6 24l | 05/03/2026 02:07 PM/6 24r",
      "printSeparatorLine",
      "cols Efectivo/6 24bl | 5,000.00/6 24br",
      "printSeparatorLine",
      "text 24bl Motivo:",
      "text 24l Compra de hielo",
      "feed 2",
      "text 22c Firma Cajero: __________________",
      "feed 1",
      "text 18c Recibo generado por Tallora POS",
  };
  // A transcript shorter than the golden list stops the test here, before anything is read from
  // behind that list.
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(lines.mid(0, expected.size()), expected) << lines.join(u'\n').toStdString();
  // Then the cut.
  EXPECT_EQ(lines.mid(expected.size()).first(), QStringLiteral("feed 3"));
}

TEST_F(SunmiVoucherTest, CashVoucherVariants) {
  // The entries are compared with entire transcript lines. An absent entry must therefore be
  // spelled exactly as the ticket would print it, styling included, or its check proves nothing.
  struct Case {
    const char* name;
    std::function<void(SunmiMovementInput&)> change;
    QStringList present;
    QStringList absent;
  };
  const std::vector<Case> cases = {
      {"deposit",
       [](SunmiMovementInput& in) { in.type = QStringLiteral("add"); },
       {"text 28bc INGRESO DE CAJA"},
       {"text 28bc RETIRO DE CAJA"}},
      {"Add is no deposit",
       [](SunmiMovementInput& in) { in.type = QStringLiteral("Add"); },
       {"text 28bc RETIRO DE CAJA"},
       {}},
      {"ingreso is no deposit",
       [](SunmiMovementInput& in) { in.type = QStringLiteral("ingreso"); },
       {"text 28bc RETIRO DE CAJA"},
       {}},
      {"no shift, no method",
       [](SunmiMovementInput& in) {
         // Without a shift its row disappears, while without a method the amount row stays and
         // takes the label General.
         in.shiftNumber.reset();
         in.methodName.reset();
       },
       {"cols General/6 24bl | 5,000.00/6 24br"},
       {"cols Turno #:/6 24l | 4/6 24r"}},
      {"blank description",
       [](SunmiMovementInput& in) { in.description = QStringLiteral("   "); },
       {"text 24l SIN DESCRIPCIÓN"},
       {}},
      {"empty description", [](SunmiMovementInput& in) { in.description.clear(); }, {"text 24l SIN DESCRIPCIÓN"}, {}},
      {"padded description kept",
       [](SunmiMovementInput& in) { in.description = QStringLiteral("  hielo  "); },
       {"text 24l   hielo  "},
       {}},
      {"no header texts",
       [](SunmiMovementInput& in) {
         // Empty header texts must leave no line at all, not even a bare "Tel: " prefix.
         in.businessName.clear();
         in.phone.clear();
         in.address.clear();
       },
       {},
       {"text 24c Tel: 2222-3333", "text 24c Avenida 2", "text 34bc Panadería La Espiga"}},
  };
  for (const Case& c : cases) {
    // Each case starts from a new withdrawal, so one case's change cannot reach the next.
    SunmiMovementInput in = withdrawal();
    c.change(in);
    const QStringList lines = transcriptOf(SunmiMovementTemplate::printMovement(in));
    for (const QString& p : c.present) EXPECT_TRUE(lines.contains(p)) << c.name << ": " << p.toStdString();
    for (const QString& a : c.absent) EXPECT_FALSE(lines.contains(a)) << c.name << ": " << a.toStdString();
  }
}

// The position is optional because a voucher must also cope with an employee who has none. The
// base salary is a parameter since the overtime hours can be worked out from it.
Employee baker(double baseSalary, std::optional<QString> position = QStringLiteral("Panadero")) {
  Employee e;
  e.name = QStringLiteral("Luis Mora");
  e.position = std::move(position);
  e.baseSalary = baseSalary;
  return e;
}

// No date is set here, so the date on the voucher comes from the fixed clock. The copy mark and
// the chosen hours also keep their defaults until a test sets them.
SunmiVoucherInput voucher(MovementType type) {
  SunmiVoucherInput in;
  in.authorizer = QStringLiteral("ana");
  in.businessName = QStringLiteral("La Espiga");
  in.phone = QStringLiteral("2222-3333");
  in.currencySymbol = QStringLiteral("₡");
  in.employee = baker(240000);
  in.note = QStringLiteral("Adelanto de quincena");
  in.amount = 15000;
  in.type = type;
  return in;
}

// Unlike the cash ticket, this one puts the business name in capitals and the currency symbol
// directly before the amount: La Espiga becomes LA ESPIGA and 15000 becomes ₡15,000.00. The column
// widths are 4 and 8, again 12 in total.
TEST_F(SunmiVoucherTest, EmployeeVoucherOfAnAdvance) {
  const QStringList lines = transcriptOf(SunmiMovementVoucherTemplate::printVoucher(voucher(MovementType::vale)));
  const QStringList expected = {
      "text 30bc LA ESPIGA",
      "text 22c Tel: 2222-3333",
      "text 26bc VALE",
      "printSeparatorLine",
      "cols Fecha:/4 22l | 05/03/2026 02:07 PM/8 22l",
      "cols Empleado:/4 22bl | Luis Mora/8 22bl",
      "cols Cargo:/4 22l | Panadero/8 22l",
      "cols Autoriza:/4 22l | ana/8 22l",
      "feed 1",
      "text 22bl Detalle:",
      "text 22l Adelanto de quincena",
      "printSeparatorLine",
      "cols MONTO:/4 22bl | ₡15,000.00/8 22bl",
      "printSeparatorLine",
      "feed 3",
      "text 22c _________________________",
      "text 18c Firma Empleado",
      "feed 2",
      "text 22c _________________________",
      "text 18c Firma Encargado",
      "feed 3",
  };
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(lines.mid(0, expected.size()), expected) << lines.join(u'\n').toStdString();
}

TEST_F(SunmiVoucherTest, EmployeeVoucherTitlesAndCopies) {
  // The printed title can differ from the type's name: pagoNomina prints NÓMINA and bono prints
  // TIEMPO EXTRA. A new movement type needs its own entry here to be covered.
  const std::vector<std::pair<MovementType, QString>> titles = {{MovementType::vale, "VALE"},
                                                                {MovementType::abono, "ABONO"},
                                                                {MovementType::pagoNomina, "NÓMINA"},
                                                                {MovementType::bono, "TIEMPO EXTRA"},
                                                                {MovementType::deduccion, "DEDUCCIÓN"}};
  for (const auto& [type, title] : titles) {
    for (const bool copy : {false, true}) {
      SunmiVoucherInput in = voucher(type);
      in.isCopy = copy;
      const QStringList lines = transcriptOf(SunmiMovementVoucherTemplate::printVoucher(in));
      // The copy mark belongs to the title line itself, so an original must show the bare title
      // and a copy the title with the suffix.
      const QString want = QStringLiteral("text 26bc ") + title + (copy ? QStringLiteral(" (COPIA)") : QString());
      EXPECT_TRUE(lines.contains(want)) << want.toStdString();
      // An overtime voucher states hours instead of money, so the amount row must be missing for
      // bono and present for the other four types.
      const bool money = type != MovementType::bono;
      EXPECT_EQ(lines.contains(QStringLiteral("cols MONTO:/4 22bl | ₡15,000.00/8 22bl")), money) << title.toStdString();
    }
  }
  // The two missing values are treated differently: no position still prints its row with N/A,
  // while an empty phone removes its line.
  SunmiVoucherInput noPosition = voucher(MovementType::vale);
  noPosition.employee.position.reset();
  noPosition.phone.clear();
  const QStringList lines = transcriptOf(SunmiMovementVoucherTemplate::printVoucher(noPosition));
  EXPECT_TRUE(lines.contains(QStringLiteral("cols Cargo:/4 22l | N/A/8 22l")));
  // Searching the joined text finds a phone label in any line, whatever its styling.
  EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("Tel:")));
}

// The hours come from the first source that has them: the hours chosen, then a number before
// "horas" in the note, then the amount divided by the overtime rate. The note may use capitals or
// leave out the space. A number from the note keeps its form, as in "3 Horas", while chosen or
// calculated hours get one decimal, as in "2.0 Horas".
TEST_F(SunmiVoucherTest, OvertimeHours) {
  struct Case {
    const char* note;
    double base;
    double amount;
    std::optional<double> hours;
    const char* value;
  };
  const std::vector<Case> cases = {
      {"2.5 HORAS extra", 240000, 6000, std::nullopt, "2.5 Horas"},
      {"trabajó 3horas", 240000, 6000, std::nullopt, "3 Horas"},
      {"3 horas", 240000, 6000, 1.5, "1.5 Horas"},  // the hours chosen win over the note
      {"", 240000, 6000, 2, "2.0 Horas"},
      {"feriado", 240000, 6000, std::nullopt, "2.0 Horas"},  // 240000 × 2 ÷ 30 ÷ 8 × 1.5 = 3000
      {"feriado", 0, 6000, std::nullopt, "N/A"},
  };
  // For the note "feriado" with a salary of 240000 the rate is 3000, so 6000 ÷ 3000 gives 2.0
  // hours. With a salary of 0 there is no rate to divide by, and the row shows N/A.
  for (const Case& c : cases) {
    SunmiVoucherInput in = voucher(MovementType::bono);
    in.note = QString::fromUtf8(c.note);
    in.employee.baseSalary = c.base;
    in.amount = c.amount;
    in.hours = c.hours;
    const QStringList lines = transcriptOf(SunmiMovementVoucherTemplate::printVoucher(in));
    const QString want = QStringLiteral("cols CANTIDAD:/4 22bl | %1/8 22bl").arg(QString::fromUtf8(c.value));
    EXPECT_TRUE(lines.contains(want)) << c.note << " → " << lines.join(u'\n').toStdString();
  }
}

// Builds an employee as the loosely typed map the payroll template reads, so the key names must
// match what it looks up. Whole numbers and doubles are both accepted as amounts.
QVariantMap employeeRecord(QVariantList movements, double finalPay) {
  return {{"name", "Luis Mora"},
          {"position", "Panadero"},
          {"baseSalary", 250000},
          {"movements", movements},
          {"finalPay", finalPay}};
}

// The total is handed in separately from the employees and is not derived from them. Both period
// dates are at midnight, and the ticket prints just their day.
SunmiPayrollInput payroll(QVariantList employees, double total) {
  SunmiPayrollInput in;
  in.businessName = QStringLiteral("La Espiga");
  in.address = QStringLiteral("Avenida 2");
  in.phone = QStringLiteral("2222-3333");
  in.periodId = 9;
  in.startDate = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
  in.cutoffDate = QDateTime(QDate(2026, 3, 15), QTime(0, 0));
  in.employees = std::move(employees);
  in.total = total;
  return in;
}

// The sign of a movement comes from isNegative and not from its type: the vale with the flag
// prints -5,000.00, and the two entries without it get a plus. The time line appears only when the
// date holds a real date-time.
TEST_F(SunmiVoucherTest, PayrollWithAnEmployee) {
  const QVariantList movements = {
      QVariantMap{{"type", "vale"},
                  {"note", "Adelanto"},
                  {"amount", 5000},
                  {"isNegative", true},
                  {"date", QDateTime(QDate(2026, 3, 4), QTime(9, 30))}},
      QVariantMap{{"type", "bono"}, {"note", "Extra"}, {"amount", 3000.5}},
      QVariantMap{{"type", "abono"}, {"note", "x"}, {"amount", 100}, {"date", QStringLiteral("04/03")}},
  };
  // The net pay is printed as given, not added up: 250000 − 5000 + 3000.5 + 100 would be
  // 248,100.50, while the ticket shows the 248,000.50 passed in.
  const QStringList lines =
      transcriptOf(SunmiPayrollTemplate::printPayroll(payroll({employeeRecord(movements, 248000.5)}, 248000.5)));
  const QStringList expected = {
      "text 34bc La Espiga",
      "text 24c Avenida 2",
      "text 24c Tel: 2222-3333",
      "feed 1",
      "text 28bc REPORTE DE PLANILLA",
      "text 24c Periodo #9",
      "text 22c Inicio: 01/03/2026  ·  Corte: 15/03/2026",
      "text 22c Colaboradores: 1",
      "printSeparatorLine",
      "text 26bl LUIS MORA",
      "text 22l Panadero",
      "cols Salario Base:/6 24l | 250,000.00/6 24r",
      "feed 1",
      "text 22bl Movimientos:",
      "cols vale/3 22l | Adelanto/6 22l | -5,000.00/3 22r",
      "text 18l 04/03 09:30",
      "cols bono/3 22l | Extra/6 22l | +3,000.50/3 22r",
      "cols abono/3 22l | x/6 22l | +100.00/3 22r",  // a date that is no date-time: no line
      "cols NETO A PAGAR:/6 24bl | 248,000.50/6 24br",
      "printSeparatorLine",
      "cols TOTAL PLANILLA:/6 24bl | 248,000.50/6 24br",
      "feed 1",
      "text 24c *** FIN REPORTE ***",
      "feed 3",
  };
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(lines.mid(0, expected.size()), expected) << lines.join(u'\n').toStdString();
}

TEST_F(SunmiVoucherTest, PayrollWithoutEmployeesAndWithWrongValues) {
  // A payroll without employees still prints its count and its total; just the employee blocks are
  // gone.
  const QStringList empty = transcriptOf(SunmiPayrollTemplate::printPayroll(payroll({}, 0)));
  EXPECT_TRUE(empty.contains(QStringLiteral("text 22c Colaboradores: 0")));
  EXPECT_TRUE(empty.contains(QStringLiteral("cols TOTAL PLANILLA:/6 24bl | 0.00/6 24br")));
  EXPECT_FALSE(empty.join(u'\n').contains(QStringLiteral("NETO A PAGAR")));

  // Missing keys: empty texts and 0.
  const QStringList sparse = transcriptOf(SunmiPayrollTemplate::printPayroll(payroll({QVariantMap{}}, 0)));
  EXPECT_TRUE(sparse.contains(QStringLiteral("cols Salario Base:/6 24l | 0.00/6 24r")));
  EXPECT_FALSE(sparse.contains(QStringLiteral("text 22bl Movimientos:")));

  // A missing key has a default, but a value of the wrong type is refused: even the text "250000",
  // which QVariant could convert, must raise the error. The last map hides its wrong amount one
  // level deeper, inside a movement.
  for (const QVariantMap& wrong :
       {QVariantMap{{"baseSalary", "250000"}}, QVariantMap{{"finalPay", "x"}}, QVariantMap{{"movements", "none"}},
        QVariantMap{{"movements", QVariantList{QVariantMap{{"amount", "5"}}}}}}) {
    platform.clearCalls();
    EXPECT_TRUE(drive(failsWithWrongValue(SunmiPayrollTemplate::printPayroll(payroll({wrong}, 0)))))
        << wrong.firstKey().toStdString();
    // The employee block comes after the header on paper, so an empty transcript shows that the
    // values are checked before the first line is sent. No half payroll is printed.
    EXPECT_TRUE(sunmiTranscript().isEmpty());
  }
}

TEST_F(SunmiVoucherTest, TableReport) {
  SunmiReportInput in;
  in.businessName = QStringLiteral("La Espiga");
  in.title = QStringLiteral("Inventario");
  in.subtitle = QStringLiteral("Marzo");
  in.columnTitles = {"Producto", "Stock", "Precio"};
  // Cells are matched to column titles by position. The fourth cell of the first row has no title
  // and is dropped, and the second row stops after its single cell instead of printing empty ones.
  in.rows = {{QStringLiteral("Pan"), 12, 1.5, QStringLiteral("extra")}, {QStringLiteral("Queso")}};
  const QStringList lines = transcriptOf(SunmiReportTemplate::printReport(in));
  const QStringList expected = {
      "text 30bc La Espiga",
      "text 26bc INVENTARIO",
      "text 22c Marzo",
      "printSeparatorLine",
      "text 22l Producto: Pan",
      "text 22l Stock: 12",
      "text 22l Precio: 1.5",
      "feed 1",
      "text 22l Producto: Queso",
      "feed 1",
      "printSeparatorLine",
      "text 22c --- Fin del Reporte (2) ---",
      "feed 3",
  };
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(lines.mid(0, expected.size()), expected) << lines.join(u'\n').toStdString();

  // The same input is reused with its rows, name and subtitle emptied. The cleared texts leave no
  // lines, and the missing rows give a notice between the two separators.
  in.rows.clear();
  in.businessName.clear();
  in.subtitle.clear();
  const QStringList none = transcriptOf(SunmiReportTemplate::printReport(in));
  const QStringList expectedNone = {"text 26bc INVENTARIO", "printSeparatorLine", "text 24c Sin registros",
                                    "printSeparatorLine", "text 22c --- Fin del Reporte (0) ---"};
  EXPECT_EQ(none.mid(0, expectedNone.size()), expectedNone) << none.join(u'\n').toStdString();
}

// Figures are sorted into three groups by their names and keep their given order inside a group.
// Money uses a dot for thousands and a comma for decimals here, so 1234.5 prints as 1.234,50,
// unlike on the other tickets.
TEST_F(SunmiVoucherTest, CustomReportGroups) {
  ClosingPreviewModel settings;
  settings.businessName = QStringLiteral("La Espiga");
  // The two count figures lose their fraction without rounding: 12.9 prints as 12 and 7.99 as 7.
  // The text "abc" prints as 0,00, where the payroll would refuse it.
  const ReportFigures figures = {
      {"Ventas Totales", 1234.5},
      {"Efectivo", 1000},
      {"Sobrante de Caja", 10},
      {"Productos (Cant)", 12.9},
      {"Cantidad de facturas", 7.99},
      {"Tarjeta de ventas", 234.5},
      {"Faltante", -5000},
      {"SINPE", QStringLiteral("abc")},
  };
  const QStringList lines =
      transcriptOf(SunmiCustomReportTemplate::printReport(figures, QStringLiteral("01/03/2026"),
                                                          QStringLiteral("05/03/2026"), settings));
  const QStringList expected = {
      "text 30bc LA ESPIGA",
      "text 26bc REPORTE PERSONALIZADO",
      "text 22c 01/03/2026 - 05/03/2026",
      "text 20c Generado: 05/03/2026 14:07",
      "printSeparatorLine",
      "text 22bc RESUMEN",
      "feed 1",
      "cols Ventas Totales/8 22l | 1.234,50/4 22br",
      "cols Productos (Cant)/8 22l | 12/4 22br",
      "cols Cantidad de facturas/8 22l | 7/4 22br",
      "cols Tarjeta de ventas/8 22l | 234,50/4 22br",  // "venta" in a method's name
      "printSeparatorLine",
      "text 22bc MÉTODOS DE PAGO",
      "feed 1",
      "cols Efectivo/8 22l | 1.000,00/4 22br",
      "cols SINPE/8 22l | 0,00/4 22br",
      "printSeparatorLine",
      "text 22bc CONTROL DE CAJA",
      "feed 1",
      "cols Sobrante de Caja/8 22l | 10,00/4 22br",
      "cols Faltante/8 22l | -5.000,00/4 22br",
      "printSeparatorLine",
      "feed 1",
      "text 22c *** FIN DEL REPORTE ***",
      "feed 3",
  };
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(lines.mid(0, expected.size()), expected) << lines.join(u'\n').toStdString();

  const QStringList none = transcriptOf(
      SunmiCustomReportTemplate::printReport({}, QStringLiteral("01/03/2026"), QStringLiteral("05/03/2026"), settings));
  // The first four lines are the name, title, period and creation time. The closing lines follow
  // straight after the separator, so a group without figures prints no heading.
  EXPECT_EQ(none.mid(4, 4), (QStringList{"printSeparatorLine", "feed 1", "text 22c *** FIN DEL REPORTE ***", "feed 3"}))
      << none.join(u'\n').toStdString();
}

}  // namespace
