// The closing report documents, plain and with work shifts, on A4 and rolls:
// paper, texts, figures and colours read back from the laid-out pages, and
// what comes out of the PDF where poppler's tools are installed.

#include "closing_fixtures.h"

#include "../printing/pdf_tools.h"

#include "services/printing/layout/pdf_renderer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

namespace {

using namespace closing_test;

// Colours are compared with QColor's ==, which needs the same colour model and the same
// components, so a tint one step away fails a check. Red marks a shortage or a flagged amount,
// blue a shift that counted more than expected, purple the A4 title and notes label, black
// everything unmarked.
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kBlue(0x21, 0x96, 0xF3);
const QColor kAccentPurple(0x51, 0x2D, 0xA8);
const QColor kPlain(0, 0, 0);

// The report comes in by value and its JSON is copied before the change, so the base a test starts
// from stays as it was. A case can alter or erase one key and still differ from plainReport() in
// nothing else.
ClosingReportData edited(ClosingReportData r, const std::function<void(json&)>& change) {
  json v = r.values();
  change(v);
  return ClosingReportData(v);
}

// Pins how the free text of the paper setting becomes a page: spaces around it and letter case
// don't matter, "A4" may stand inside a longer text, and a text that names no known size, the
// empty one included, gives the 80 mm roll.
TEST(ClosingPaper, PaperTextPicksThePage) {
  struct Case {
    const char* paper;
    double width;
    // One value serves both sides: the loop checks the left and the right margin against left, and
    // top and bottom against top, so a page with uneven margins fails.
    double left;
    double top;
  };
  // Margins of the narrow rolls: 2 mm is 2 × 72 / 25.4, about 5.67 pt. The widths in the table
  // come the same way, for example 58 mm is 164.41 pt and 80 mm is 226.77 pt. The 80 mm roll has
  // 6.5 mm at each side, which leaves 67 mm to print on.
  const double m2 = doc::mmToPt(2);
  const Case cases[] = {
      {"A4", 595.28, 40, 40},
      {" A4 ", 595.28, 40, 40},
      {"a4", 595.28, 40, 40},
      {"Hoja A4", 595.28, 40, 40},
      {"58mm", 164.41, m2, m2},
      {"58 44", 164.41, m2, m2},
      {"44mm", 124.72, m2, m2},
      {"80mm", 226.77, doc::mmToPt(6.5), m2},
      {"", 226.77, doc::mmToPt(6.5), m2},
      {"Carta", 226.77, doc::mmToPt(6.5), m2},
  };
  for (const Case& c : cases) {
    const doc::PageSpec spec = closingPageSpec(QString::fromUtf8(c.paper));
    EXPECT_NEAR(spec.width, c.width, 0.01) << c.paper;
    // The expected kind of paper is derived from the width: 595.28 is not below 595, so A4 must
    // not be a roll, while the widest roll, 226.77, must be one.
    EXPECT_EQ(spec.isRoll(), c.width < 595) << c.paper;
    EXPECT_NEAR(spec.margins.left, c.left, 0.01) << c.paper;
    EXPECT_NEAR(spec.margins.right, c.left, 0.01) << c.paper;
    EXPECT_NEAR(spec.margins.top, c.top, 0.01) << c.paper;
    EXPECT_NEAR(spec.margins.bottom, c.top, 0.01) << c.paper;
  }
  // A text holding both 58 and 44: a 58 mm page with the 44 mm sizes.
  const Laid both(design("58 44"), plainReport());
  EXPECT_NEAR(both.doc.pages[0].size.width(), 164.41, 0.01);
  // These three sizes are what tells the 44 mm type scale from the 80 mm one below: 7, 9 and 10 pt
  // here against 9, 10 and 12 there. The page width is picked from the 58 and the type sizes from
  // the 44, so the two choices are separate.
  EXPECT_DOUBLE_EQ(both.runs(QStringLiteral("Cajero:")).at(0)->style.size, 7);
  EXPECT_DOUBLE_EQ(both.runs(QStringLiteral("REPORTE CAJA")).at(0)->style.size, 9);
  EXPECT_DOUBLE_EQ(both.runs(QStringLiteral("Panadería La Espiga")).at(0)->style.size, 10);
  const Laid wide(design("80mm"), plainReport());
  EXPECT_DOUBLE_EQ(wide.runs(QStringLiteral("Cajero:")).at(0)->style.size, 9);
  EXPECT_DOUBLE_EQ(wide.runs(QStringLiteral("REPORTE CAJA")).at(0)->style.size, 10);
  EXPECT_DOUBLE_EQ(wide.runs(QStringLiteral("Panadería La Espiga")).at(0)->style.size, 12);
}

TEST(ClosingA4, PlainReportBlocksTextsAndColours) {
  const Laid a4(design(" A4 "), plainReport());
  ASSERT_EQ(a4.doc.pages.size(), 1u);
  // A row is read back with its cells joined by single spaces. Total Esperado is the sum of the
  // methods' expected amounts, 90,000 + 40,000 = 130,000. It is not worked out from the rows above
  // it: 120,000 + 25,000 + 12,000 - 2,000 would give 155,000.
  for (const char* line :
       {"Ventas Totales (Sistema) 120,000.00", "Monto de Apertura 25,000.00", "Ingresos de Caja (+) 12,000.00",
        "Retiros de Caja (-) 2,000.00", "Total Esperado 130,000.00", "Total Reportado (Caja) 129,850.00",
        "Diferencia -150.00", "Método Esperado Reportado", "Efectivo 90,000.00 89,850.00",
        "Sinpe Móvil 40,000.00 40,000.00", "Tipo Detalle / Motivo Monto", "Ingreso Cambio del banco 12,000.00",
        "Retiro GASTO PERSONAL - Almuerzo 2,000.00", "Faltaron ₡150 en el cajón."})
    EXPECT_TRUE(a4.has(QString::fromUtf8(line))) << line << "\n" << a4.lines().join(u'\n').toStdString();
  // Here each text must be a run of its own and occur exactly once, which also catches a heading
  // or a label that is drawn twice. The row check above would not notice that.
  for (const char* text : {"RESUMEN GENERAL", "DETALLE POR MÉTODO DE PAGO", "DETALLE DE MOVIMIENTOS DE CAJA",
                           "Reporte #57", "Fecha: 05/03/2026", "RESPONSABLE", "ana", "APERTURA", "6:30 AM", "CIERRE",
                           "8:15 PM", "Tel: 2222-3333", "Avenida 2"})
    EXPECT_EQ(a4.runs(QString::fromUtf8(text)).size(), 1u) << text;

  const doc::TextItem* title = a4.runs(QStringLiteral("REPORTE CAJA")).at(0);
  EXPECT_EQ(title->style.color, kAccentPurple);
  EXPECT_DOUBLE_EQ(title->style.size, 18);
  EXPECT_DOUBLE_EQ(a4.runs(QStringLiteral("Panadería La Espiga")).at(0)->style.size, 22);
  EXPECT_EQ(a4.runs(QStringLiteral("Observaciones:")).at(0)->style.color, kAccentPurple);
  EXPECT_TRUE(a4.runs(QStringLiteral("Faltaron ₡150 en el cajón.")).at(0)->style.italic);
  // Summary rows: "Total", "Diferencia" and "Apertura" bold; the difference red.
  EXPECT_TRUE(a4.runs(QStringLiteral("Monto de Apertura")).at(0)->style.bold);
  // The counterexample to the bold rows: a summary label with none of the three words stays
  // regular, so bold is not simply the style of the whole table.
  EXPECT_FALSE(a4.runs(QStringLiteral("Retiros de Caja (-)")).at(0)->style.bold);
  EXPECT_EQ(a4.runs(QStringLiteral("-150.00")).at(0)->style.color, kRed);
  EXPECT_EQ(a4.runs(QStringLiteral("Diferencia")).at(0)->style.color, kRed);
  EXPECT_EQ(a4.runs(QStringLiteral("Total Esperado")).at(0)->style.color, kPlain);
  // The flagged counted amount is bold and red, the other regular black.
  const doc::TextItem* flagged = a4.runs(QStringLiteral("89,850.00")).back();
  // 90,000 expected against 89,850 counted is 150 short, far beyond the one cent allowed. back()
  // takes the last run with this text, which is the cell in the methods table.
  EXPECT_TRUE(flagged->style.bold);
  EXPECT_EQ(flagged->style.color, kRed);
  // Expected and counted are both 40,000.00 in this row, so the text alone does not tell them
  // apart. back() takes the later of the two cells, the counted one.
  EXPECT_FALSE(a4.runs(QStringLiteral("40,000.00")).back()->style.bold);
  EXPECT_FALSE(a4.mentions(QStringLiteral("CIERRE CON TURNOS")));
}

// Checks the sequence of the ticket and not just its content. Lines that are not in the list may
// stand between the expected ones; the withdrawal's row, for instance, is left out and simply
// passed over.
TEST(ClosingRoll, PlainReportInOrder) {
  const Laid roll(design("80mm"), plainReport());
  ASSERT_EQ(roll.doc.pages.size(), 1u);
  const QStringList expected = {"Panadería La Espiga",
                                "Avenida 2",
                                "Tel: 2222-3333",
                                "REPORTE CAJA",
                                "# 57",
                                "Fecha: 05/03/2026",
                                "Cajero: ana",
                                "Inicio: 6:30 AM",
                                "Fin: 8:15 PM",
                                "RESUMEN GENERAL",
                                "Ventas Totales: 120,000.00",
                                "Fondo Apertura: 25,000.00",
                                "Ingresos (+): 12,000.00",
                                "Retiros (-): 2,000.00",
                                "Total Esperado: 130,000.00",
                                "Total Reportado: 129,850.00",
                                "Diferencia: -150.00",
                                "MÉTODOS DE PAGO",
                                "Método Esp. Rep.",
                                "Efectivo 90,000.00 89,850.00",
                                "Sinpe Móvil 40,000.00 40,000.00",
                                "MOVIMIENTOS DE CAJA",
                                "Tipo Detalle Monto",
                                "Ingreso Cambio del banco 12,000.00",
                                "OBSERVACIONES:",
                                "Faltaron ₡150 en el cajón.",
                                "*** FIN REPORTE ***",
                                "."};
  const QStringList lines = roll.lines();
  // The position from which the next search starts. It moves one past each hit, so a line printed
  // too early is not found again, and two equal entries would need two printed lines.
  qsizetype at = 0;
  for (const QString& e : expected) {
    const qsizetype found = lines.indexOf(e, at);
    ASSERT_GE(found, 0) << "missing or out of order: " << e.toStdString() << "\n" << lines.join(u'\n').toStdString();
    at = found + 1;
  }
  EXPECT_TRUE(roll.runs(QStringLiteral("Total Esperado:")).at(0)->style.bold);
  EXPECT_TRUE(roll.runs(QStringLiteral("89,850.00")).back()->style.bold);
  // The last thing on the ticket is a 1 pt full stop in white. It is part of the laid-out page,
  // and so of its text, but cannot be seen on white paper.
  const doc::TextItem* dot = roll.runs(QStringLiteral(".")).at(0);
  EXPECT_DOUBLE_EQ(dot->style.size, 1);
  EXPECT_EQ(dot->style.color, QColor(0xFF, 0xFF, 0xFF));
  EXPECT_DOUBLE_EQ(roll.runs(QStringLiteral("*** FIN REPORTE ***")).at(0)->style.size, 8);
}

// A counted amount is flagged when it differs from the expected one by more than a cent, in either
// direction and on both kinds of paper. Methods whose two amounts are zero or null get no row at
// all.
TEST(ClosingDocs, MethodRowsFlagMoreThanACentAndSkipZeroMethods) {
  struct Case {
    const char* counted;
    bool flagged;
  };
  // The boundary cases matter because of binary fractions: in doubles both 100.01 - 100 and 100 -
  // 99.99 come out near 0.0100000000000051, a little above 0.01. A bare comparison with 0.01 would
  // flag both, yet a difference of exactly one cent has to stay unflagged.
  const Case cases[] = {{"100.005", false}, {"100.01", false}, {"99.99", false}, {"100.02", true}, {"99.98", true}};
  for (const Case& c : cases) {
    const ClosingReportData r = edited(plainReport(), [&](json& v) {
      v["paymentMethods"] = json::array(
          {method("Tarjeta", "100.00", c.counted), method("Cheque", "0.00", "0"), method("Vales", nullptr, nullptr)});
    });
    // The text to look for goes through the same number parsing and money formatting as the
    // documents, so 100.005 is searched in its rounded form and the case does not depend on which
    // way it rounds.
    const QString counted = closing_pdf::money(closingNumber(json(c.counted)));
    for (const char* paper : {"A4", "80mm"}) {
      const Laid laid(design(paper), r);
      // The summary is printed before the methods table and may hold the same amount, so the last
      // run is the one in the method's row.
      const doc::TextItem* run = laid.runs(counted).back();
      EXPECT_EQ(run->style.bold, c.flagged) << c.counted << " " << paper;
      EXPECT_FALSE(laid.mentions(QStringLiteral("Cheque"))) << paper;
      EXPECT_FALSE(laid.mentions(QStringLiteral("Vales"))) << paper;
    }
  }
  // No method with an amount: no method section even with its switch on.
  const ClosingReportData none =
      edited(plainReport(), [](json& v) { v["paymentMethods"] = json::array({method("Cheque", "0.00", "0.00")}); });
  EXPECT_FALSE(Laid(design("A4"), none).mentions(QStringLiteral("DETALLE POR MÉTODO DE PAGO")));
  EXPECT_FALSE(Laid(design("80mm"), none).mentions(QStringLiteral("MÉTODOS DE PAGO")));
  // A list that is not a list gives no rows and an expected total of 0.
  const ClosingReportData odd = edited(plainReport(), [](json& v) { v["paymentMethods"] = "Efectivo"; });
  EXPECT_TRUE(Laid(design("A4"), odd).has(QStringLiteral("Total Esperado 0.00")));
}

// The two layouts classify movements differently. A4 knows Ingreso and Entrada as deposits, Retiro
// and Salida as withdrawals, and ignores a movement without a kind. The roll counts Ingreso as a
// deposit and the other kinds tested here, a missing one included, as withdrawals. Where a side
// sums to zero, both print the record's own figure.
TEST(ClosingDocs, DepositsAndWithdrawalsAndTheirFallbacks) {
  struct Case {
    const char* what;
    json movements;
    const char* a4Deposits;
    const char* a4Withdrawals;
    const char* rollDeposits;
    const char* rollWithdrawals;
  };
  // In the entrada and salida case A4 gets 10 and 20, while the roll finds no deposit and falls
  // back to 5,000.00, then adds 10 + 20 = 30.00 as withdrawals. The comma case shows that the
  // fallback hangs on the sum and not on an empty list: "1,000.00" counts 0, so the record's
  // 5,000.00 appears although a deposit is listed.
  const Case cases[] = {
      {"no movements: the record's sums", json::array(), "5,000.00", "700.00", "5,000.00", "700.00"},
      {"deposits of 300 win over additions", json::array({movement("Ingreso", "x", "300")}), "300.00", "700.00",
       "300.00", "700.00"},
      {"Retiro is a withdrawal on both", json::array({movement("Retiro", "x", "250.00")}), "5,000.00", "250.00",
       "5,000.00", "250.00"},
      {"no kind: a withdrawal on the roll only", json::array({movement(nullptr, "x", "40.00")}), "5,000.00", "700.00",
       "5,000.00", "40.00"},
      {"entrada and salida count on A4 only",
       json::array({movement("Entrada", "x", "10"), movement("salida", "y", "20")}), "10.00", "20.00", "5,000.00",
       "30.00"},
      {"amounts with a comma count 0", json::array({movement("Ingreso", "x", "1,000.00")}), "5,000.00", "700.00",
       "5,000.00", "700.00"},
  };
  for (const Case& c : cases) {
    // The record's sums are set to 5,000 and 700, figures that no list of movements here adds up
    // to, so the printed amount tells which source was used.
    const ClosingReportData r = edited(plainReport(), [&](json& v) {
      v["movementsList"] = c.movements;
      v["additions"] = "5000.00";
      v["withdrawals"] = "700.00";
    });
    const Laid a4(design("A4"), r);
    const Laid roll(design("58mm"), r);
    EXPECT_TRUE(a4.has(QStringLiteral("Ingresos de Caja (+) ") + c.a4Deposits)) << c.what;
    EXPECT_TRUE(a4.has(QStringLiteral("Retiros de Caja (-) ") + c.a4Withdrawals)) << c.what;
    EXPECT_TRUE(roll.has(QStringLiteral("Ingresos (+): ") + c.rollDeposits)) << c.what;
    EXPECT_TRUE(roll.has(QStringLiteral("Retiros (-): ") + c.rollWithdrawals)) << c.what;
  }
  // On A4 a zero deposits row shows only with its switch.
  const ClosingReportData none = edited(plainReport(), [](json& v) {
    v["movementsList"] = json::array();
    v["additions"] = "0.00";
    v["withdrawals"] = "0.00";
  });
  // With both switches off the A4 rows disappear only when their amount is zero; the 12,000.00 of
  // the plain report is still printed. The switch decides about an empty row and cannot hide money
  // that moved.
  ClosingPreviewModel off = design("A4");
  off.showAdditions = off.showWithdrawals = false;
  EXPECT_TRUE(Laid(design("A4"), none).has(QStringLiteral("Ingresos de Caja (+) 0.00")));
  EXPECT_FALSE(Laid(off, none).mentions(QStringLiteral("Ingresos de Caja")));
  EXPECT_FALSE(Laid(off, none).mentions(QStringLiteral("Retiros de Caja")));
  EXPECT_TRUE(Laid(off, plainReport()).has(QStringLiteral("Ingresos de Caja (+) 12,000.00")));
  // The roll always prints both.
  ClosingPreviewModel rollOff = switches(design("80mm"), false);
  EXPECT_TRUE(Laid(rollOff, none).has(QStringLiteral("Ingresos (+): 0.00")));
}

// A4 trusts the record's "difference" field, while the roll works it out from the methods. A
// record whose field disagrees with its amounts therefore prints two different figures, one on
// each paper.
TEST(ClosingDocs, DifferenceOnA4IsTheRecordsAndOnTheRollCountedMinusExpected) {
  // The colour follows the unrounded value: -0.001 is shown as -0.00 but is below zero, so it is
  // red. The one-cent tolerance of the method rows does not apply to this row.
  const ClosingReportData tiny = edited(plainReport(), [](json& v) { v["difference"] = "-0.001"; });
  const Laid a4(design("A4"), tiny);
  ASSERT_TRUE(a4.has(QStringLiteral("Diferencia -0.00")));
  EXPECT_EQ(a4.runs(QStringLiteral("-0.00")).at(0)->style.color, kRed);
  const Laid balanced(design("A4"), edited(plainReport(), [](json& v) { v["difference"] = 0; }));
  ASSERT_TRUE(balanced.has(QStringLiteral("Diferencia 0.00")));
  EXPECT_EQ(balanced.runs(QStringLiteral("Diferencia")).at(0)->style.color, kPlain);

  // 999.00 contradicts the amounts of the report on purpose. A4 repeats it, and the roll ignores
  // it and prints 129,850 - 130,000 = -150.00.
  const ClosingReportData other = edited(plainReport(), [](json& v) { v["difference"] = "999.00"; });
  EXPECT_TRUE(Laid(design("A4"), other).has(QStringLiteral("Diferencia 999.00")));
  EXPECT_TRUE(Laid(design("80mm"), other).has(QStringLiteral("Diferencia: -150.00")));
}

// A missing number and an empty one differ on A4: the first prints dashes, the second nothing
// after the hash sign. The roll prints dashes for both.
TEST(ClosingDocs, ClosingNumberAbsentOrEmpty) {
  const ClosingReportData absent = edited(plainReport(), [](json& v) { v.erase("closingNumber"); });
  const ClosingReportData empty = edited(plainReport(), [](json& v) { v["closingNumber"] = ""; });
  EXPECT_EQ(Laid(design("A4"), absent).runs(QStringLiteral("Reporte #---")).size(), 1u);
  EXPECT_EQ(Laid(design("A4"), empty).runs(QStringLiteral("Reporte #")).size(), 1u);
  EXPECT_TRUE(Laid(design("80mm"), absent).has(QStringLiteral("# ---")));
  EXPECT_TRUE(Laid(design("80mm"), empty).has(QStringLiteral("# ---")));
  ClosingPreviewModel off = design("80mm");
  off.showClosingNumber = false;
  EXPECT_FALSE(Laid(off, plainReport()).has(QStringLiteral("# 57")));
  // The same model goes on to A4 with only the paper changed, so the number stays switched off and
  // one setting is checked on both papers.
  off.paperSize = QStringLiteral("A4");
  EXPECT_TRUE(Laid(off, plainReport()).runs(QStringLiteral("Reporte #57")).empty());
}

// The amount may be a JSON number or a plain decimal text. A text with a thousands comma counts as
// 0, so the printed form "1,500.00" can't be fed back in as a value. The switch removes the row
// even though the amount is not zero.
TEST(ClosingDocs, TheSalesRowPrintsTheRecordsTotalSalesByTheNumberRule) {
  const ClosingReportData number = edited(plainReport(), [](json& v) { v["totalSales"] = 1500; });
  const ClosingReportData comma = edited(plainReport(), [](json& v) { v["totalSales"] = "1,500.00"; });
  EXPECT_TRUE(Laid(design("A4"), number).has(QStringLiteral("Ventas Totales (Sistema) 1,500.00")));
  EXPECT_TRUE(Laid(design("80mm"), number).has(QStringLiteral("Ventas Totales: 1,500.00")));
  EXPECT_TRUE(Laid(design("A4"), comma).has(QStringLiteral("Ventas Totales (Sistema) 0.00")));
  ClosingPreviewModel off = design("80mm");
  off.showTotalSales = false;
  EXPECT_FALSE(Laid(off, number).mentions(QStringLiteral("Ventas Totales")));
}

// With no report given, both layouts fill themselves from a built-in sample so that a design can
// be previewed. Its methods carry counted amounts and no expected ones, which explains the figures
// checked here.
TEST(ClosingDocs, WithoutDataTheDemoReportIsPrinted) {
  const Laid a4(design("A4"), std::nullopt);
  EXPECT_EQ(a4.runs(QStringLiteral("CIERRE DE CAJA")).size(), 1u);
  EXPECT_EQ(a4.runs(QStringLiteral("Reporte #00123")).size(), 1u);
  EXPECT_TRUE(a4.has(QStringLiteral("Sinpe Móvil 0.00 20,000.00")));
  EXPECT_TRUE(a4.has(QStringLiteral("Ventas Totales (Sistema) 150,000.00")));
  EXPECT_TRUE(a4.has(QStringLiteral("Ingresos de Caja (+) 5,000.00")));
  // The sample shows the two sources of the difference again: A4 prints the sample record's 0.00,
  // and the roll below gets 150,000 counted minus 0 expected, which is 150,000.00.
  EXPECT_TRUE(a4.has(QStringLiteral("Diferencia 0.00")));
  EXPECT_TRUE(a4.runs(QStringLiteral("20,000.00")).back()->style.bold);  // no expected amounts: every row flagged
  const Laid roll(design("44mm"), std::nullopt);
  EXPECT_TRUE(roll.has(QStringLiteral("REPORTE CAJA")));
  EXPECT_TRUE(roll.has(QStringLiteral("Cajero: Admin")));
  EXPECT_TRUE(roll.has(QStringLiteral("Diferencia: 150,000.00")));
  EXPECT_TRUE(roll.mentions(QStringLiteral("Cierre de prueba generado")));
}

// The shift layout is chosen by a non-empty array in "shiftsList"; a single shift is enough. An
// empty array or a value of another type falls back to the plain layout instead of failing.
TEST(ClosingDocs, ShiftsListDecidesTheLayout) {
  const ClosingReportData empty = plainReport();  // "shiftsList": []
  const ClosingReportData notAList = edited(plainReport(), [](json& v) { v["shiftsList"] = "3"; });
  const ClosingReportData one = withShifts({shift("4", "ana", 0, {shiftLine("Efectivo", "100", "100")})});
  for (const char* paper : {"A4", "80mm", "44mm"}) {
    EXPECT_FALSE(Laid(design(paper), empty).mentions(QStringLiteral("CIERRE CON TURNOS"))) << paper;
    EXPECT_FALSE(Laid(design(paper), notAList).mentions(QStringLiteral("CIERRE CON TURNOS"))) << paper;
    EXPECT_TRUE(Laid(design(paper), one).mentions(QStringLiteral("CIERRE CON TURNOS"))) << paper;
  }
}

// --- with work shifts ----------------------------------------------------------------

QStringList a4ShiftOrder(const Laid& laid) {
  QStringList out;
  // The heading of a card reads "Turno #10 - a" and so on. The part before the first " - " is kept
  // and its first seven characters, "Turno #", are dropped, which leaves "10". Identifiers are
  // returned as text, in printed order.
  for (const QString& line : laid.lines())
    if (line.startsWith(QStringLiteral("Turno #"))) out << line.section(QStringLiteral(" - "), 0, 0).mid(7);
  return out;
}

// The roll has no word before the number, so a card's head band is recognised by a hash sign
// followed directly by the identifier. The closing number is printed as "# 57", with a space after
// the hash sign, and so does not match.
QStringList rollShiftOrder(const Laid& laid) {
  static const QRegularExpression head(QStringLiteral("^#(\\S+) "));
  QStringList out;
  for (const QString& line : laid.lines())
    if (const auto m = head.match(line); m.hasMatch()) out << m.captured(1);
  return out;
}

// Shifts are ordered by the value of their identifier, whether it is stored as text or as a
// number. Sorting as text would put "10" before "2". The input order is shuffled, so a layout that
// kept it would fail.
TEST(ClosingShifts, ShiftsPrintByWholeNumberIdWithOthersFirst) {
  const auto line = [] { return std::vector<json>{shiftLine("Efectivo", "100", "100")}; };
  const ClosingReportData r =
      withShifts({shift("10", "a", 0, line()), shift(9, "b", 0, line()), shift("2", "c", 0, line()),
                  shift("abc", "d", 0, line()), shift("2.5", "e", 0, line())});
  // "abc" and "2.5" are no whole numbers: they count 0 and keep their order.
  EXPECT_EQ(a4ShiftOrder(Laid(design("A4"), r)), (QStringList{"abc", "2.5", "2", "9", "10"}));
  EXPECT_EQ(rollShiftOrder(Laid(design("80mm"), r)), (QStringList{"abc", "2.5", "2", "9", "10"}));
}

// "observation" is read only when "observations" is missing or a JSON null. An empty text there,
// or the word null in either letter case tested, is already an answer: the shift has no note and
// the second key is not consulted.
TEST(ClosingShifts, NotesFallBackToObservationAndNullMeansNone) {
  struct Case {
    json extra;
    const char* note;  // null: no note
  };
  const Case cases[] = {
      {rec({{"observations", "Cambio de rollo"}}), "Cambio de rollo"},
      {rec({{"observation", "Fondo contado dos veces"}}), "Fondo contado dos veces"},
      {rec({{"observations", nullptr}, {"observation", "Del respaldo"}}), "Del respaldo"},
      {rec({{"observations", "NULL"}, {"observation", "no"}}), nullptr},
      {rec({{"observations", "null"}}), nullptr},
      {rec({{"observations", ""}, {"observation", "no"}}), nullptr},
      {json::object(), nullptr},
  };
  for (const Case& c : cases) {
    const ClosingReportData r = withShifts({shift("1", "ana", 0, {shiftLine("Efectivo", "100", "100")}, c.extra)});
    const Laid a4(design("A4"), r);
    const Laid roll(design("80mm"), r);
    if (c.note) {
      EXPECT_EQ(a4.runs(QString::fromUtf8(c.note)).size(), 1u) << c.note;
      // On A4 the label and the note are separate runs and are checked one by one, each exactly
      // once. On the roll they form a single line.
      EXPECT_EQ(a4.runs(QStringLiteral("Nota:")).size(), 1u) << c.note;
      EXPECT_TRUE(roll.has(QStringLiteral("Nota: ") + QString::fromUtf8(c.note))) << c.note;
    } else {
      EXPECT_FALSE(a4.mentions(QStringLiteral("Nota:"))) << c.extra.dump();
      EXPECT_FALSE(roll.mentions(QStringLiteral("Nota:"))) << c.extra.dump();
    }
  }
}

// Colours the difference of a shift card by counted minus expected: below minus one cent red,
// above one cent blue, up to a cent either way black. Unlike the A4 summary row, which turns red
// for -0.001, a card tolerates the cent, but the figure is still printed as it is.
TEST(ClosingShifts, ShiftDifferenceColours) {
  struct Case {
    const char* counted;
    const char* shown;
    QColor colour;
  };
  const Case cases[] = {{"4990.00", "-10.00", kRed},
                        {"5010.00", "10.00", kBlue},
                        {"5000.01", "0.01", kPlain},
                        {"4999.99", "-0.01", kPlain},
                        {"5000.00", "0.00", kPlain}};
  for (const Case& c : cases) {
    const ClosingReportData r = withShifts({shift("3", "ana", 0, {shiftLine("Efectivo", "5000.00", c.counted)})});
    const Laid a4(design("A4"), r);
    const doc::TextItem* dif = nullptr;
    // The same amount can be printed elsewhere on the page, such as in the totals, so the run is
    // picked by its 11 pt size. The pointer stays null if no run of that size exists, and the
    // assertion below stops the test before it is used.
    for (const doc::TextItem* t : a4.runs(QString::fromUtf8(c.shown)))
      if (t->style.size == 11) dif = t;
    ASSERT_NE(dif, nullptr) << c.counted;
    EXPECT_TRUE(dif->style.bold) << c.counted;
    EXPECT_EQ(dif->style.color, c.colour) << c.counted;
  }
}

// A line appears on a card when either of its amounts is more than a cent away from zero. Cheque,
// with 0.01 and -0.01, is dropped; Vales, with 0 and 0.02, stays. A shift left with no lines still
// gets its card, with a grey remark on A4.
TEST(ClosingShifts, CardLinesBeyondACentAndEmptyShifts) {
  const ClosingReportData r =
      withShifts({shift("1", "ana", 0,
                        {shiftLine("Efectivo", "5000", "5000"), shiftLine("Cheque", "0.01", "-0.01"),
                         shiftLine("Vales", "0", "0.02")}),
                  shift("2", "luis", 0, {shiftLine("Efectivo", "0", "0")}, rec({{"observations", "Solo abrió"}}))});
  const Laid a4(design("A4"), r);
  EXPECT_TRUE(a4.has(QStringLiteral("Efectivo 5,000.00 5,000.00")));
  EXPECT_FALSE(a4.mentions(QStringLiteral("Cheque")));
  EXPECT_TRUE(a4.has(QStringLiteral("Vales 0.00 0.02")));
  EXPECT_EQ(a4.runs(QStringLiteral("Sin movimientos registrados.")).size(), 1u);
  EXPECT_EQ(a4.runs(QStringLiteral("Sin movimientos registrados.")).at(0)->style.color, QColor(0x61, 0x61, 0x61));
  // The roll prints only the head band, the sales row and the note of the empty shift.
  const Laid roll(design("80mm"), r);
  // Counting the table heads shows that the empty shift prints none: two shifts and the
  // consolidated table would otherwise give three.
  EXPECT_EQ(roll.lines().count(QStringLiteral("Método Esp. Rep.")), 2);  // ana's card and the consolidated methods
  const QStringList lines = roll.lines();
  // QStringList::indexOf matches a regular expression against the whole entry, so the pattern
  // needs the trailing ".*" to cover the rest of the head band. The two lines right after this one
  // are then read by position, which proves that nothing is printed between them.
  const qsizetype second = lines.indexOf(QRegularExpression(QStringLiteral("#2 luis .*")));
  ASSERT_GE(second, 0);
  EXPECT_TRUE(lines[second + 1].startsWith(QStringLiteral("Venta: 0.00 Dif: 0.00"))) << lines[second + 1].toStdString();
  EXPECT_EQ(lines[second + 2], QStringLiteral("Nota: Solo abrió"));
}

// Amounts of very different lengths share narrow columns here, up to 1,105,850.50 on a 44 mm roll,
// and must not run into each other. The distances are measured in the layout first and then, where
// the tools exist, confirmed on the text taken from the PDF.
TEST(ClosingShifts, RollCardAmountsSideBySideKeepAGap) {
  const ClosingReportData r =
      withShifts({shift("1", "ana", 0,
                        {shiftLine("Efectivo", "105850", "105850"), shiftLine("Sinpe", "9850", "9900"),
                         shiftLine("Tarjeta", "1105850", "1105850.5")})});
  for (const char* paper : {"58mm", "44mm", "80mm"}) {
    const Laid roll(design(paper), r);
    // Every two amounts on one line of a card stand at least 2 pt apart.
    for (const doc::LaidOutPage& page : roll.doc.pages) {
      const std::vector<const doc::TextItem*> texts = page.texts();
      for (const doc::TextItem* a : texts)
        for (const doc::TextItem* b : texts) {
          // Keeps pairs on the same baseline with a to the left of b, so each pair is compared
          // once and no run with itself.
          if (a == b || std::abs(a->origin.y() - b->origin.y()) > 0.01 || a->origin.x() >= b->origin.x()) continue;
          // Picks out amounts as texts with a full stop that begin with a digit; labels and
          // negative amounts are passed over. The test for the full stop has to come first,
          // because it also ensures that the text is not empty before its first character is read.
          if (!a->text.contains(u'.') || !b->text.contains(u'.') || !a->text.at(0).isDigit() ||
              !b->text.at(0).isDigit())
            continue;
          EXPECT_GE(b->origin.x() - (a->origin.x() + a->width), 2.0)
              << paper << " " << a->text.toStdString() << " | " << b->text.toStdString();
        }
    }
    // Without the tools the loop goes on to the next paper, so the measured distances are still
    // checked for all three widths.
    if (!pdf_tools::available()) continue;
    const std::optional<QString> text =
        pdf_tools::text(doc::renderPdf(doc::layoutDocument(generateClosingPreviewPdf(design(paper), r.report()))));
    ASSERT_TRUE(text.has_value());
    // Amounts have two decimals, so a third digit after the full stop means that two of them were
    // read as one: 9,850.00 and 9,900.00 stuck together would give "9,850.009,900.00".
    EXPECT_FALSE(text->contains(QRegularExpression(QStringLiteral("\\d\\.\\d\\d\\d")))) << paper << "\n"
                                                                                        << text->toStdString();
    EXPECT_TRUE(text->contains(QStringLiteral("105,850.00"))) << paper;
  }
}

// A shift's sales are its expected amount minus its opening and additions, plus its withdrawals,
// and the day's sales are the sum of these. The report's opening is the record's 20,000, not the
// 30,000 that the two shifts' openings add up to.
TEST(ClosingShifts, ConsolidatedSalesAreTheSumOfTheShiftsSales) {
  // Each shift's expected cash holds its own opening.
  json first = shift("1", "ana", 20000, {shiftLine("Efectivo", "50000.00", "50000.00")},
                     rec({{"additions", "2000.00"}, {"withdrawals", "500.00"}}));
  json second = shift("2", "luis", 10000, {shiftLine("Efectivo", "25000.00", "24990.00")});
  // The shifts are passed in reverse order, and the lambda is called on the spot to build the
  // record around them. The expected total must be 50,000 + 25,000 = 75,000 and the counted one
  // 50,000 + 24,990 = 74,990, hence the -10.00.
  const ClosingReportData r = withShifts({second, first}, [] {
    json v = plainReport().values();
    v["openingAmount"] = "20000.00";
    v["movementsList"] = json::array({movement("Ingreso", "Fondo", "2000.00"), movement("Retiro", "Pago", "500.00")});
    return v;
  }());
  // ana: 50,000 - 20,000 - 2,000 + 500 = 28,500; luis: 25,000 - 10,000 = 15,000.
  const Laid a4(design("A4"), r);
  EXPECT_TRUE(a4.has(QStringLiteral("Ventas Totales (Turnos) 43,500.00")));
  EXPECT_TRUE(a4.has(QStringLiteral("Monto Apertura (Caja) 20,000.00")));
  EXPECT_TRUE(a4.has(QStringLiteral("Ingresos Totales (+) 2,000.00")));
  EXPECT_TRUE(a4.has(QStringLiteral("Retiros Totales (-) 500.00")));
  EXPECT_TRUE(a4.has(QStringLiteral("Total Esperado 75,000.00")));
  EXPECT_TRUE(a4.has(QStringLiteral("Total Reportado 74,990.00")));
  EXPECT_TRUE(a4.has(QStringLiteral("Diferencia Total -10.00")));
  EXPECT_EQ(a4.mentions(QStringLiteral("Venta: 28,500.00")), true);
  EXPECT_EQ(a4.mentions(QStringLiteral("Venta: 15,000.00")), true);
  // Only the difference row is bold.
  EXPECT_FALSE(a4.runs(QStringLiteral("Total Esperado")).at(0)->style.bold);
  EXPECT_TRUE(a4.runs(QStringLiteral("Diferencia Total")).at(0)->style.bold);
  const Laid roll(design("80mm"), r);
  EXPECT_TRUE(roll.has(QStringLiteral("Ventas Totales: 43,500.00")));
  EXPECT_TRUE(roll.has(QStringLiteral("Apertura (Caja): 20,000.00")));
  EXPECT_TRUE(roll.has(QStringLiteral("Diferencia: -10.00")));
}

// The roll prints the consolidated amounts just as the record holds them, with no thousands comma
// and no added decimals, so the number 2500.5 stays "2500.5". They are still compared as numbers:
// 2500.40 is ten cents short and therefore bold. A4 formats the same values as money.
TEST(ClosingShifts, RollConsolidatedMethodsAreTheRecordsTexts) {
  const ClosingReportData r = withShifts({shift("1", "ana", 0, {shiftLine("Efectivo", "15000.00", "15000.00")})}, [] {
    json v = plainReport().values();
    v["paymentMethods"] = json::array({method("Efectivo", "15000.00", "15000.00"), method("Tarjeta", 2500.5, "2500.40"),
                                       method("Cheque", "0", "0.00")});
    return v;
  }());
  const Laid roll(design("80mm"), r);
  EXPECT_TRUE(roll.has(QStringLiteral("MÉTODOS (CONSOLIDADO)")));
  EXPECT_TRUE(roll.has(QStringLiteral("Efectivo 15000.00 15000.00")));
  EXPECT_TRUE(roll.has(QStringLiteral("Tarjeta 2500.5 2500.40")));
  EXPECT_TRUE(roll.runs(QStringLiteral("2500.40")).at(0)->style.bold);
  EXPECT_FALSE(roll.mentions(QStringLiteral("Cheque")));
  const Laid a4(design("A4"), r);
  EXPECT_TRUE(a4.has(QStringLiteral("Efectivo 15,000.00 15,000.00")));
  EXPECT_TRUE(a4.mentions(QStringLiteral("MÉTODOS DE PAGO (CONSOLIDADO)")));
}

// Shows which parts of the shift layouts obey the switches and which stay whatever they say. The
// single shift expects 100 and counts 90 with no opening, so its sales are 100.00 and its counted
// total is 90.00.
TEST(ClosingShifts, SwitchesTheShiftLayoutsRead) {
  const ClosingReportData r = withShifts({shift("1", "ana", 0, {shiftLine("Efectivo", "100", "90")})});
  ClosingPreviewModel off = switches(design("A4"), false);
  const Laid a4Off(off, r);
  EXPECT_FALSE(a4Off.mentions(QStringLiteral("MOVIMIENTOS DE CAJA")));
  EXPECT_FALSE(a4Off.mentions(QStringLiteral("Reporte #")));
  EXPECT_FALSE(a4Off.mentions(QStringLiteral("Monto Apertura")));
  EXPECT_FALSE(a4Off.mentions(QStringLiteral("Observaciones Generales")));
  EXPECT_FALSE(a4Off.mentions(QStringLiteral("(CONSOLIDADO)")));
  // Always there.
  for (const char* text : {"ADMIN CIERRE", "Ventas Totales (Turnos)", "Total Reportado", "Diferencia Total",
                           "DETALLE DE TURNOS (ARQUEO INDIVIDUAL)"})
    EXPECT_TRUE(a4Off.mentions(QString::fromUtf8(text))) << text;
  const Laid a4On(design("A4"), r);
  EXPECT_TRUE(a4On.mentions(QStringLiteral("MOVIMIENTOS DE CAJA")));
  EXPECT_EQ(a4On.runs(QStringLiteral("Reporte #57")).size(), 1u);
  EXPECT_TRUE(a4On.mentions(QStringLiteral("Observaciones Generales:")));

  off.paperSize = QStringLiteral("80mm");
  const Laid rollOff(off, r);
  // This differs from the plain roll, where turning the closing number off removes the line.
  EXPECT_TRUE(rollOff.has(QStringLiteral("# 57")));  // always on the roll
  EXPECT_TRUE(rollOff.has(QStringLiteral("Ventas Totales: 100.00")));
  EXPECT_TRUE(rollOff.has(QStringLiteral("Total Reportado: 90.00")));
  EXPECT_FALSE(rollOff.mentions(QStringLiteral("Admin Cierre:")));
  EXPECT_FALSE(rollOff.mentions(QStringLiteral("Apertura (Caja):")));
  const Laid rollOn(design("80mm"), r);
  EXPECT_FALSE(rollOn.mentions(QStringLiteral("MOVIMIENTOS")));  // no movements table on this ticket
  EXPECT_FALSE(rollOn.mentions(QStringLiteral("Tel:")));         // nor a phone line
  EXPECT_TRUE(rollOn.has(QStringLiteral("Admin Cierre: ana")));
  EXPECT_TRUE(rollOn.has(QStringLiteral("05/03/2026")));  // the date without its label
}

// Nine cards of six lines and a note can't fit on one page, so some card has to meet a page end.
// Finding the head and the note of a card on the same page shows that it was moved as a whole.
TEST(ClosingShifts, A4CardsAreNeverSplitAcrossPages) {
  std::vector<json> shifts;
  for (int i = 1; i <= 9; ++i) {
    std::vector<json> lines;
    for (const char* m : {"Efectivo", "Tarjeta", "Sinpe Móvil", "Transferencia", "Cheque", "Vales"})
      lines.push_back(shiftLine(m, "1000.00", "1000.00"));
    shifts.push_back(shift(QString::number(i).toStdString(), "cajero", 0, lines,
                           rec({{"observations", QStringLiteral("Nota del turno %1").arg(i).toStdString()}})));
  }
  const Laid a4(design("A4"), withShifts(shifts));
  // Without a second page the checks below would pass for any layout, since everything would be on
  // the same page.
  ASSERT_GT(a4.doc.pages.size(), 1u);
  for (int i = 1; i <= 9; ++i) {
    const int head = a4.pageOf(QStringLiteral("Turno #%1 - ").arg(i));
    // pageOf gives a negative number for a text it can't find. This check is needed because a
    // missing head and a missing note would otherwise compare as equal.
    ASSERT_GE(head, 0) << i;
    EXPECT_EQ(a4.pageOf(QStringLiteral("Nota del turno %1").arg(i)), head) << i;
  }
  // The section title travels with the first card.
  EXPECT_EQ(a4.pageOf(QStringLiteral("DETALLE DE TURNOS")), a4.pageOf(QStringLiteral("Turno #1 - ")));
}

// The lowest ink on a page: text, boxes and lines.
double contentBottom(const doc::LaidOutPage& page) {
  // Y grows downwards, so the lowest ink has the largest value. An empty page gives 0, its top
  // edge.
  double bottom = 0;
  for (const doc::TextItem* t : page.texts()) bottom = std::max(bottom, t->bounds().bottom());
  for (const doc::RectItem* r : page.rects()) bottom = std::max(bottom, r->rect.bottom());
  for (const doc::LineItem* l : page.lines()) bottom = std::max({bottom, l->from.y(), l->to.y()});
  return bottom;
}

// Lays out each combination twice, without and with the general notes. The first shows how much of
// the page is left, the second where the notes went. They may move to a second page only if they
// really do not fit on the first.
TEST(ClosingShifts, A4NotesStayOnThePageTheyFit) {
  // Two shifts and ever more movements and card lines move the foot of the
  // page through the space the general notes need.
  const QString notes = QStringLiteral("Cierre Global Automático (Turnos)");
  // The lower edge of the printable area: the A4 height minus the 40 pt bottom margin.
  const double limit = doc::kA4Height - 40;
  int nearTheFoot = 0;
  // Up to 30 movement rows and one to four lines on the second card make 124 combinations. The two
  // kinds of row together move the end of the content in steps fine enough to reach the narrow
  // band counted below.
  for (int movements = 0; movements <= 30; ++movements) {
    for (int lines = 1; lines <= 4; ++lines) {
      std::vector<json> second;
      for (int i = 0; i < lines; ++i) second.push_back(shiftLine("Tarjeta", "1000.00", "1000.00"));
      json base = plainReport().values();
      base["movementsList"] = json::array();
      for (int i = 0; i < movements; ++i) base["movementsList"].push_back(movement("Retiro", "Compra", "100.00"));
      base["observations"] = "";
      const std::vector<json> shifts{shift("1", "luis", 22500, {shiftLine("Efectivo", "40300.00", "40200.00")}),
                                     shift("2", "ana", 10000, second)};
      const Laid without(design("A4"), withShifts(shifts, base));
      base["observations"] = notes.toStdString();
      const Laid with(design("A4"), withShifts(shifts, base));
      // Once the report fills more than one page without its notes, the space left on the first
      // page says nothing about them, so the combination is skipped.
      if (without.doc.pages.size() != 1) continue;
      const std::string where = "movements " + std::to_string(movements) + ", lines " + std::to_string(lines);

      // The notes' own height: their label's top to their box's bottom.
      const int page = with.pageOf(QStringLiteral("Observaciones Generales:"));
      ASSERT_GE(page, 0) << where;
      const doc::LaidOutPage& on = with.doc.pages[std::size_t(page)];
      const double top = on.findText(QStringLiteral("Observaciones Generales:"))->bounds().top();
      const double height = contentBottom(on) - top;
      const double free = limit - contentBottom(without.doc.pages[0]);
      // Room for the notes and the larger of the spacings around them (16 pt above the notes).
      if (free >= height + 16 + 0.01) {
        EXPECT_EQ(with.doc.pages.size(), 1u) << where << ": " << free << " pt free for " << height;
        // If the notes were 60 pt high, they would have to stay from 76.01 pt of free space on,
        // and the cases below 88 pt would be counted here. In that band a layout that added both
        // spacings would push the notes to a new page too early.
        if (free < height + 28) ++nearTheFoot;  // the card's 12 pt and the notes' 16 pt did not both fit
      } else {
        // On a page of their own they come with their title page's name and both pages' numbers.
        ASSERT_EQ(with.doc.pages.size(), 2u) << where;
        EXPECT_EQ(with.doc.pages[1].textLines().last(), QStringLiteral("Página 2 de 2")) << where;
        EXPECT_TRUE(with.doc.pages[1].textLines().first().startsWith(QStringLiteral("CIERRE CON TURNOS · Reporte #57")))
            << where;
      }
    }
  }
  // Guards the sweep itself: if a change in row heights or spacings made every combination miss
  // the band, the loop would still pass without having tried the difficult case.
  EXPECT_GT(nearTheFoot, 0) << "no case put the notes between the two spacings";
}

// Goes the whole way from design and data to PDF bytes and reads those back with separate tools:
// four papers with the sample, the plain report and a long one with shifts, twelve files in all.
// Where the tools are missing, the test is reported as skipped and not as passed.
TEST(ClosingPdfOutput, EveryPaperWidthAndTextComesBackOutOfThePdf) {
  if (!pdf_tools::available()) GTEST_SKIP() << "pdftotext/pdfinfo not installed";
  struct Case {
    const char* paper;
    const char* width;
  };
  // Sizes are compared by their beginning. A roll is as long as its content, so for rolls only the
  // width is given, and the text ends after the "x". A4 is checked in both directions.
  const Case cases[] = {{"A4", "595.28 x 841.89"}, {"80mm", "226.77 x "}, {"58mm", "164.41 x "}, {"44mm", "124.72 x "}};
  std::vector<json> many;
  for (int i = 1; i <= 6; ++i)
    many.push_back(shift(std::to_string(i), "maría", 0,
                         {shiftLine("Efectivo", "1000", "1000"), shiftLine("Sinpe Móvil", "500", "490")}));
  // Thirty withdrawals are added to the movements already in the plain report. Together with six
  // shifts they make the A4 version longer than one page, which the last check relies on.
  json base = plainReport().values();
  for (int i = 0; i < 30; ++i)
    base["movementsList"].push_back(movement("Retiro", "Compra de harina y azúcar", "100.00"));
  const ClosingReportData longOne = withShifts(many, base);
  for (const Case& c : cases) {
    for (const auto& [data, texts] : std::vector<std::pair<std::optional<ClosingReportData>, QStringList>>{
             {std::nullopt, {"Sinpe Móvil", "RESUMEN GENERAL"}},
             {plainReport(), {"RESUMEN GENERAL", "Faltaron ₡150 en el cajón."}},
             {longOne, {"CIERRE CON TURNOS", "CONSOLIDADO GLOBAL", "maría"}}}) {
      const QByteArray pdf =
          doc::renderPdf(doc::layoutDocument(generateClosingPreviewPdf(design(c.paper), typed(data))));
      const std::optional<QString> info = pdf_tools::info(pdf);
      ASSERT_TRUE(info.has_value());
      const QStringList sizes = pdf_tools::pageSizes(*info);
      ASSERT_FALSE(sizes.isEmpty());
      // Each page is checked, so a continuation page of another width fails as well.
      for (const QString& s : sizes)
        EXPECT_TRUE(s.startsWith(QString::fromUtf8(c.width))) << c.paper << " " << s.toStdString();
      const std::optional<QString> text = pdf_tools::text(pdf);
      ASSERT_TRUE(text.has_value());
      // The accents and the colón sign come back only if the PDF maps its glyphs to the right
      // characters, so this covers text that looks right but could not be searched or copied.
      for (const QString& t : texts) EXPECT_TRUE(text->contains(t)) << c.paper << " " << t.toStdString();
      // Comparing through QByteArray looks at the characters. Two plain char pointers would be
      // compared by address.
      const bool roll = QByteArray(c.paper) != "A4";
      // The business name is expected on A4 even with the sample data, because it comes from the
      // design and not from the report.
      EXPECT_TRUE(text->contains(roll ? QStringLiteral("*** FIN REPORTE ***") : QStringLiteral("Panadería La Espiga")));
      if (data && data->hasShifts()) {
        EXPECT_TRUE(text->contains(roll ? QStringLiteral("#1 maría") : QStringLiteral("Turno #1 - maría"))) << c.paper;
        if (!roll) {
          EXPECT_TRUE(text->contains(QStringLiteral("CONSOLIDADO GLOBAL DEL DÍA")));
          EXPECT_GT(sizes.size(), 1) << "the long report runs onto a second A4 page";
        }
      }
    }
  }
}

}  // namespace
