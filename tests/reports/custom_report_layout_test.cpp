// The custom sales report's document: paper choice, type sizes, groups,
// amounts in the es_CR form and the red shortage on the page only.

#include "services/printing/layout/document_layout.h"
#include "services/printing/layout/laid_out_document.h"
#include "services/reports/custom_report_layout.h"

#include <gtest/gtest.h>

namespace {

// Generates the custom report from label and amount pairs, lays it out and searches the resulting
// pages for texts, sizes and colours. The laid helper turns a paper name and a list of lines into
// a document, and textItem finds a text in it, so the tests can compare the A4 page with the roll.
// The last test calls the amount and paper helpers directly, with no document.
const CustomReportLineList kLines = {{"Total Facturas (12)", 2500750.456},
                                     {"Ventas Totales", 0},
                                     {"Efectivo", 9876.5},
                                     {"Sobrante de Caja", 100},
                                     {"Faltante de Caja", 40}};

doc::LaidOutDocument laid(const QString& paper, const CustomReportLineList& lines = kLines) {
  ClosingPreviewModel s;
  s.paperSize = paper;
  s.businessName = QStringLiteral("Panadería Sol");
  return doc::layoutDocument(
      PdfGeneratorService::generate(lines, "31/03/2026", s, "01/03/2026", QDateTime(QDate(2026, 3, 31), QTime(18, 5))));
}

// Searches the pages in order and returns the first match, or null when no page has the text.
const doc::TextItem* textItem(const doc::LaidOutDocument& d, const QString& text) {
  for (const auto& p : d.pages)
    if (const doc::TextItem* t = p.findText(text)) return t;
  return nullptr;
}

TEST(CustomReportLayoutTest, PaperPicksPageOrRollAndTypeSizes) {
  struct Case {
    QString paper;
    double width;
    double base;
  } cases[] = {{"A4", 595.28, 0},   {"a4 ", 595.28, 0}, {"80mm", 226.77, 9},
               {"58mm", 226.77, 9}, {"", 226.77, 9},    {"44mm", 226.77, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paper.toStdString());
    const doc::LaidOutDocument d = laid(c.paper);
    EXPECT_NEAR(d.pages.front().size.width(), c.width, 0.01);
    // A base of 0 marks the A4 rows, where only the width is checked. On rolls the sizes follow
    // the base: 80mm has 9, so the ending is 7 and the title 10; 44mm has 8, giving 6 and 9.
    if (c.base == 0) continue;
    const auto* ending = textItem(d, "--- Fin del Reporte ---");
    ASSERT_NE(ending, nullptr);
    EXPECT_DOUBLE_EQ(ending->style.size, c.base - 2);
    EXPECT_DOUBLE_EQ(textItem(d, "REPORTE PERSONALIZADO")->style.size, c.base + 1);
    EXPECT_DOUBLE_EQ(textItem(d, "Panadería Sol")->style.size, c.base == 8 ? 10 : 12);
  }
}

TEST(CustomReportLayoutTest, PageShowsGroupsAmountsAndTheShortageInRed) {
  const doc::LaidOutDocument a4 = laid("A4");
  for (const char* t : {"REPORTE PERSONALIZADO", "RESUMEN OPERATIVO", "DETALLE POR MÉTODOS DE PAGO",
                        "CONTROL DE CAJA (DIFERENCIAS)", "2.500.750,46", "9.876,50", "0,00", "12"})
    EXPECT_NE(textItem(a4, QString::fromUtf8(t)), nullptr) << t;
  EXPECT_TRUE(textItem(a4, "12")->style.bold);  // the count of the rich label
  EXPECT_EQ(textItem(a4, "40,00")->style.color, QColor(0xF4, 0x43, 0x36));
  EXPECT_EQ(textItem(a4, "100,00")->style.color, QColor(Qt::black));
  const doc::LaidOutDocument roll = laid("80mm");
  EXPECT_EQ(textItem(roll, "40,00")->style.color, QColor(Qt::black));

  // With just the two summary lines, the payment and cash groups are empty and their headings must
  // vanish too.
  const doc::LaidOutDocument onlySummary = laid("A4", {{"Total Facturas (0)", 0}, {"Ventas Totales", 0}});
  EXPECT_NE(textItem(onlySummary, "RESUMEN OPERATIVO"), nullptr);
  EXPECT_EQ(textItem(onlySummary, "DETALLE POR MÉTODOS DE PAGO"), nullptr);
  EXPECT_EQ(textItem(onlySummary, "CONTROL DE CAJA (DIFERENCIAS)"), nullptr);
}

TEST(CustomReportLayoutTest, AmountsAndPaper) {
  EXPECT_EQ(customReportAmountText("Efectivo", 2500750.456), "2.500.750,46");
  // A count label drops the fraction instead of rounding it: 12.7 reads 12, not 13.
  EXPECT_EQ(customReportAmountText("Cantidad de ventas", 12.7), "12");
  EXPECT_EQ(customReportAmountText("Pan (Cant)", 3), "3");
  EXPECT_TRUE(customReportIsA4(" A4 "));
  EXPECT_FALSE(customReportIsA4("80mm"));
}

}  // namespace
