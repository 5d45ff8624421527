// The table reports' document: paper choice, the A4 header, summary and
// detail, rows flowing over pages with the column titles once, the roll
// ticket's blocks, and the file names.

#include "services/reports/report_printer_helper.h"
#include "services/printing/layout/document_layout.h"
#include "services/printing/layout/laid_out_document.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <memory>
#include <vector>

namespace {

// Builds small table report requests, runs them through ReportPrinterHelper::tableReportPdf and
// doc::layoutDocument, and checks the laid-out result by its words, positions and styles. The
// requests carry numbered products ("Pan 1", "Pan 2"), so a name tells which row landed on which
// page. Tests change a request first and lay it out afterwards, since a layout reflects the
// request as it was at that moment. The last test needs no layout: it checks the file names made
// from report titles.
ReportPrintRequest tableRequest(qsizetype rowCount, std::optional<QString> paper = std::nullopt) {
  ReportPrintRequest r;
  r.title = QStringLiteral("Kardex de Inventario");
  r.subtitle = QStringLiteral("Generado el 2026-03-05 14:07:09");
  r.headings = {"Fecha", "Producto", "Tipo", "Cantidad", "Stock resultante"};
  for (qsizetype i = 0; i < rowCount; ++i)
    r.rows << QStringList{"2026-03-05 10:00", QStringLiteral("Pan %1").arg(i + 1), "Venta", "-3", "7.00"};
  r.paperSize = std::move(paper);
  return r;
}

doc::LaidOutDocument laidTable(const ReportPrintRequest& r) {
  return doc::layoutDocument(ReportPrinterHelper::tableReportPdf(r));
}

// Searches the pages in order and gives null when no page has the text. The result points at an
// item rather than copying it, so callers keep the laid-out document in a variable while they use
// it.
const doc::TextItem* findIn(const doc::LaidOutDocument& d, const QString& text) {
  for (const auto& p : d.pages)
    if (const doc::TextItem* t = p.findText(text)) return t;
  return nullptr;
}

TEST(TableReportLayoutTest, PaperPicksA4OrTheRollWidth) {
  // Case does not matter but spaces do: "a4" is A4, while " a4 " gets the same 226.77 as the
  // unknown "Rollo", the 80mm roll. Widths are in points: 58 mm × 72 / 25.4 = 164.41.
  struct Case {
    std::optional<QString> paper;
    double width;
  } cases[] = {{std::nullopt, 595.28}, {"A4", 595.28},   {"a4", 595.28},    {"58mm", 164.41},
               {"44mm", 124.72},       {"80mm", 226.77}, {"Rollo", 226.77}, {" a4 ", 226.77}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paper.value_or("(none)").toStdString());
    const doc::Document d = ReportPrinterHelper::tableReportPdf(tableRequest(3, c.paper));
    EXPECT_NEAR(d.page.width, c.width, 0.01);
    // The widest roll is 226.77 points, so any limit between that and 595.28 tells the two kinds
    // apart.
    const bool a4 = c.width > 500;
    EXPECT_EQ(d.page.isRoll(), !a4);
    EXPECT_DOUBLE_EQ(d.page.margins.left, a4 ? 40 : 10);
    EXPECT_DOUBLE_EQ(d.page.margins.bottom, a4 ? 40 : 10);
    const doc::LaidOutDocument laid = laidTable(tableRequest(3, c.paper));
    ASSERT_EQ(laid.pages.size(), 1u);
    // The roll is as tall as its content and carries no page footer.
    EXPECT_EQ(findIn(laid, "Página 1 de 1") != nullptr, a4);
  }
}

TEST(TableReportLayoutTest, A4HeaderSummaryAndDetailInOneFace) {
  ReportPrintRequest r = tableRequest(2);
  // A name of spaces only counts as no name, so the header falls back to "Mi Negocio".
  r.businessName = QStringLiteral("  ");
  r.address = QStringLiteral("Avenida Central");
  r.phone = QStringLiteral("2222-3333");
  const doc::LaidOutDocument d = laidTable(r);
  const QStringList lines = d.pages.front().textLines();
  for (const char* t : {"Mi Negocio", "Avenida Central", "Tel: 2222-3333", "KARDEX DE INVENTARIO", "REPORTE", "PERÍODO",
                        "REGISTROS", "DETALLE", "Kardex de Inventario", "Pan 2"})
    EXPECT_NE(findIn(d, QString::fromUtf8(t)), nullptr) << t;
  EXPECT_DOUBLE_EQ(findIn(d, "Mi Negocio")->style.size, 22);
  EXPECT_EQ(findIn(d, "KARDEX DE INVENTARIO")->style.color, QColor(0x51, 0x2D, 0xA8));
  EXPECT_DOUBLE_EQ(findIn(d, "DETALLE")->style.size, 14);
  EXPECT_NE(findIn(d, "2"), nullptr);  // the number of rows
  // The header sits above the summary, the summary above the detail.
  EXPECT_LT(findIn(d, "Mi Negocio")->origin.y(), findIn(d, "REGISTROS")->origin.y());
  // y grows down the page, so the smaller value is the one printed higher.
  EXPECT_LT(findIn(d, "REGISTROS")->origin.y(), findIn(d, "DETALLE")->origin.y());
  EXPECT_LT(findIn(d, "DETALLE")->origin.y(), findIn(d, "Stock resultante")->origin.y());
  // Headings stand out by size and colour alone: one bold item or one in another family fails
  // here.
  for (const doc::TextItem* t : d.pages.front().texts()) {
    EXPECT_EQ(t->style.family, QStringLiteral("Open Sans")) << t->text.toStdString();
    EXPECT_FALSE(t->style.bold) << t->text.toStdString();
  }

  // The same request again with the optional lines emptied. The "Tel:" prefix has to go with the
  // number, not stay behind alone.
  r.address.clear();
  r.phone.clear();
  r.businessName = QStringLiteral("Panadería Sol");
  const doc::LaidOutDocument bare = laidTable(r);
  EXPECT_NE(findIn(bare, "Panadería Sol"), nullptr);
  EXPECT_EQ(findIn(bare, "Mi Negocio"), nullptr);
  for (const QString& line : bare.pages.front().textLines()) EXPECT_FALSE(line.startsWith("Tel:"));
}

TEST(TableReportLayoutTest, NoRowsLeavesTheSummaryAndTheTitleRowAlone) {
  const doc::LaidOutDocument a4 = laidTable(tableRequest(0));
  ASSERT_EQ(a4.pages.size(), 1u);
  const QStringList lines = a4.pages.front().textLines();
  // Items on one height are read as one line, so the three captions form a single line and their
  // values the next. indexOf gives -1 when nothing matches, which the assertion stops before
  // lines.at is used.
  const qsizetype counts = lines.indexOf(QRegularExpression("^REPORTE PERÍODO REGISTROS$"));
  ASSERT_GE(counts, 0) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines.at(counts + 1).endsWith(" 0")) << lines.at(counts + 1).toStdString();
  EXPECT_NE(findIn(a4, "Stock resultante"), nullptr);
  EXPECT_EQ(findIn(a4, "Venta"), nullptr);

  const doc::LaidOutDocument roll = laidTable(tableRequest(0, "80mm"));
  EXPECT_NE(findIn(roll, "KARDEX DE INVENTARIO"), nullptr);
  EXPECT_NE(findIn(roll, "--- Fin del Reporte (0) ---"), nullptr);
}

TEST(TableReportLayoutTest, RowsFlowOverPagesWithTheColumnTitlesOnTheFirstOnly) {
  const doc::LaidOutDocument d = laidTable(tableRequest(40));
  ASSERT_EQ(d.pages.size(), 2u);
  // n is the page number as printed, from 1, while pages is indexed from 0.
  for (int n : {1, 2}) {
    const doc::TextItem* footer = d.pages[n - 1].findText(QStringLiteral("Página %1 de 2").arg(n));
    ASSERT_NE(footer, nullptr) << n;
    // origin.x is the left edge of the text, so adding its width gives the right edge, which must
    // meet the margin at 595.28 - 40 = 555.28.
    EXPECT_NEAR(footer->origin.x() + footer->width, 595.28 - 40, 0.5);  // aligned to the right
    EXPECT_DOUBLE_EQ(footer->style.size, 8);
    EXPECT_EQ(footer->style.color, QColor(0x75, 0x75, 0x75));
  }
  EXPECT_NE(d.pages[0].findText("Stock resultante"), nullptr);
  EXPECT_EQ(d.pages[1].findText("Stock resultante"), nullptr);
  EXPECT_NE(d.pages[1].findText("Pan 40"), nullptr);
}

// Rows made as the document reads them (the kardex's) lay out exactly as the
// same rows held, on A4 (the columns measured and the cells filled in one
// reading, a wide name far down widening its column) and on the roll, and
// each row is made once.
TEST(TableReportLayoutTest, MadeRowsLayOutAsHeldRowsEachMadeOnce) {
  for (const std::optional<QString>& paper : {std::optional<QString>(), std::optional<QString>("80mm")}) {
    SCOPED_TRACE(paper.value_or("A4").toStdString());
    ReportPrintRequest held = tableRequest(0, paper);
    QList<QStringList> rows;
    for (int i = 0; i < 45; ++i)
      rows << QStringList{"05/03/2026 10:00", QStringLiteral("Pan %1").arg(i + 1), "Venta", "-3", QString::number(i)};
    // Row 38 of 45 holds the widest name, so a column measured from the first rows alone would
    // come out too narrow and the two layouts would differ.
    rows[37][1] = QStringLiteral("Queque de zanahoria con nueces y pasas, porción familiar");
    rows[40].removeLast();  // a short row
    held.rows = rows;
    ReportPrintRequest made = held;
    // The counts live behind a shared pointer, so copies of the lambda add to the same vector and
    // the test can read it afterwards.
    auto reads = std::make_shared<std::vector<int>>(rows.size(), 0);
    made.rows = TableRows::made(size_t(rows.size()), [rows, reads](size_t at) {
      ++(*reads)[at];
      return rows[qsizetype(at)];
    });
    const doc::LaidOutDocument fromHeld = laidTable(held);
    // On A4 the rows must pass a page break, so that the comparison below covers page breaks too.
    ASSERT_GE(fromHeld.pages.size(), paper ? 1u : 2u);
    EXPECT_EQ(laidTable(made).dump(), fromHeld.dump());
    // Laying out the held rows does not touch the counter, so 45 ones mean that one layout asked
    // for each row exactly once, with no second reading for the measuring.
    EXPECT_EQ(*reads, std::vector<int>(rows.size(), 1));
  }
}

TEST(TableReportLayoutTest, TicketPrintsOneLinePerTitleAndCell) {
  ReportPrintRequest r = tableRequest(0, "58mm");
  r.headings = {"Producto", "Stock"};
  // The first row has one cell more than the titles and the second one fewer: cells and titles are
  // paired only as far as both go.
  r.rows = {{"Pan", "5.00", "sobra"}, {"Queque"}};
  const doc::LaidOutDocument d = laidTable(r);
  const QStringList lines = d.pages.front().textLines();
  EXPECT_TRUE(lines.contains("Producto: Pan"));
  EXPECT_TRUE(lines.contains("Stock: 5.00"));
  EXPECT_TRUE(lines.contains("Producto: Queque"));
  EXPECT_EQ(lines.filter("Stock:").size(), 1);   // the short row has no second line
  EXPECT_TRUE(lines.filter("sobra").isEmpty());  // a cell beyond the titles
  EXPECT_EQ(lines.last(), "--- Fin del Reporte (2) ---");
  EXPECT_EQ(lines.first(), "Mi Negocio");
}

TEST(TableReportLayoutTest, FileNamesComeFromTheTitleAndAreSafeToWrite) {
  // Letters become lower case and keep their accents. Each space, slash, backslash or colon
  // becomes its own underscore, so " / " gives three and ": " gives two. A leading dot is dropped,
  // as it would make the file hidden on Unix systems.
  const std::pair<QString, QString> cases[] = {
      {"Kardex de Inventario", "kardex_de_inventario.pdf"},
      {"Prueba de Impresión", "prueba_de_impresión.pdf"},
      {"Utilidad / Margen", "utilidad___margen.pdf"},
      {"Ventas de Pan\\Dulce: 1", "ventas_de_pan_dulce__1.pdf"},
      {".Oculto", "oculto.pdf"},
  };
  for (const auto& [title, name] : cases) EXPECT_EQ(ReportPrinterHelper::fileName(title), name) << title.toStdString();
}

}  // namespace
