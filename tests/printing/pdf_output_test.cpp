/*
 * Renders documents to PDF bytes, has the poppler tools read them back and compares the extracted
 * text, page sizes and word positions with what was asked for. Each test builds a Document, passes
 * it through renderPdf and hands the bytes to pdf_tools, skipping itself when the tools are not
 * installed. The placement test runs the layout step itself and renders that same result, so
 * measured and printed positions can be compared directly.
 */
#include "pdf_tools.h"

#include "services/printing/layout/document.h"
#include "services/printing/layout/document_layout.h"
#include "services/printing/layout/pdf_renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace doc;
using ::testing::ElementsAre;

namespace {

// Has to be expanded in the test body itself: GTEST_SKIP returns from the enclosing function, so
// inside a helper it would leave only the helper and the test would go on.
#define REQUIRE_PDF_TOOLS() \
  if (!pdf_tools::available()) GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) not installed"

TEST(PdfOutput, SpecialCharactersComeBackOutOfThePdfInEveryFont) {
  REQUIRE_PDF_TOOLS();
  const QString sample = QStringLiteral("₡1,234.50 Factura N° 000123 Señor Muñoz ¡Gracias por su compra!");
  const TextStyle styles[] = {
      {.family = QStringLiteral("Helvetica")},
      {.family = QStringLiteral("Helvetica-Bold")},
      {.family = QStringLiteral("Helvetica-Oblique")},
      {.family = QStringLiteral("Helvetica"), .bold = true, .italic = true},
      {.family = QStringLiteral("Open Sans")},
      {.family = QStringLiteral("assets/fonts/open-sans.regular.ttf")},
  };
  for (const TextStyle& style : styles) {
    Document d(PageSpec::a4());
    d.add(Text(sample, style));
    const auto text = pdf_tools::text(renderPdf(d));
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->contains(sample)) << style.family.toStdString() << ": " << text->toStdString();
  }
}

TEST(PdfOutput, PageSizesAreExactToTheHundredth) {
  REQUIRE_PDF_TOOLS();
  auto sizesOf = [](Document d) {
    const auto info = pdf_tools::info(renderPdf(d));
    // A failed tool run becomes an empty list, which no ElementsAre below matches, so it shows up
    // as a failed expectation.
    return info ? pdf_tools::pageSizes(*info) : QStringList();
  };
  Document a4(PageSpec::a4());
  a4.add(Text("A4"));
  EXPECT_THAT(sizesOf(a4), ElementsAre("595.28 x 841.89"));

  const std::pair<double, const char*> rolls[] = {{kRoll80Width, "226.77 x 110.5"},
                                                  {kRoll58Width, "164.41 x 110.5"},
                                                  {kRoll44Width, "124.72 x 110.5"}};
  for (const auto& [width, expected] : rolls) {
    Document roll(PageSpec::roll(width, Insets{5, 4, 5, 6}));
    // A roll page is as tall as its content: the spacer's 100.5 plus 10 of vertical insets gives
    // the 110.5 expected for each width.
    roll.add(Spacer(100.5));
    EXPECT_THAT(sizesOf(roll), ElementsAre(expected));
  }

  // The payment receipt's roll: 57 mm, two pages each as tall as its content.
  Document receipt(PageSpec::rollMm(57, Insets::all(10)));
  // 57 mm is 57 * 72 / 25.4 = 161.57 pt. The heights are 10 + 30 + 10 = 50 and 10 + 45.25 + 10 =
  // 65.25, so the insets apply to both pages.
  receipt.add(Spacer(30)).pageBreak().add(Spacer(45.25));
  EXPECT_THAT(sizesOf(receipt), ElementsAre("161.57 x 50", "161.57 x 65.25"));
}

TEST(PdfOutput, TextSitsWhereTheLayoutMeasuredIt) {
  REQUIRE_PDF_TOOLS();
  Document d(PageSpec::roll(kRoll80Width, Insets::symmetric(mmToPt(6.5), mmToPt(2))));
  d.add(Row().flex(Text("TOTAL:").bold()).intrinsic(Text("₡1,234.50").bold()));
  d.add(Text("Gracias").center());
  const LaidOutDocument laid = layoutDocument(d);
  const auto bbox = pdf_tools::text(renderPdf(laid), {QStringLiteral("-bbox")});
  ASSERT_TRUE(bbox.has_value());

  auto wordBox = [&](const QString& word) {
    // Captures only the horizontal edges of a word's box. The word is escaped because the dot in
    // "1,234.50" would otherwise match any character. A word that is not found yields -1, far from
    // the positive positions expected below.
    const QRegularExpression re(
        QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">") +
        QRegularExpression::escape(word) + u'<');
    const auto m = re.match(*bbox);
    return m.hasMatch() ? std::make_pair(m.captured(1).toDouble(), m.captured(2).toDouble())
                        : std::make_pair(-1.0, -1.0);
  };
  // The content's right edge: 226.77 - 18.43 is about 208.35 pt. The flexible label should push
  // the amount exactly up to it.
  const double right = kRoll80Width - mmToPt(6.5);
  const TextItem* amount = laid.pages[0].findText(QStringLiteral("₡1,234.50"));
  ASSERT_NE(amount, nullptr);
  EXPECT_NEAR(wordBox(QStringLiteral("₡1,234.50")).second, right, 0.05);
  EXPECT_NEAR(wordBox(QStringLiteral("₡1,234.50")).first, amount->origin.x(), 0.05);
  EXPECT_NEAR(wordBox(QStringLiteral("TOTAL:")).first, mmToPt(6.5), 0.05);
  const auto gracias = wordBox(QStringLiteral("Gracias"));
  // Both side insets are equal, so the centre of the content is also the centre of the paper,
  // about 113.39 pt.
  EXPECT_NEAR((gracias.first + gracias.second) / 2, kRoll80Width / 2, 0.05);
}

TEST(PdfOutput, MultiPageTableKeepsItsHeaderOnEveryPage) {
  REQUIRE_PDF_TOOLS();
  Table t({TableColumn::weighted(5), TableColumn::weighted(3, Align::Right)});
  t.header({"Producto", "Importe"}).rowLines(QColor("#cccccc"), 0.5);
  for (int i = 1; i <= 120; ++i) t.row({QStringLiteral("Artículo %1").arg(i), QStringLiteral("₡%1.00").arg(i)});
  Document d(PageSpec::a4());
  d.pageNumberFooter().add(t);
  const QByteArray pdf = renderPdf(d);
  const auto info = pdf_tools::info(pdf);
  ASSERT_TRUE(info.has_value());
  const int pages = int(pdf_tools::pageSizes(*info).size());
  // With a single page the header check below would prove nothing about repetition, so the 120
  // rows must spill over.
  ASSERT_GE(pages, 2);
  const auto text = pdf_tools::text(pdf);
  ASSERT_TRUE(text.has_value());
  // No row contains "Producto", so each occurrence is a printed header and the count must equal
  // the number of pages.
  EXPECT_EQ(text->count(QStringLiteral("Producto")), pages);
  for (int n = 1; n <= pages; ++n) EXPECT_TRUE(text->contains(QStringLiteral("Página %1 de %2").arg(n).arg(pages)));
  EXPECT_TRUE(text->contains(QStringLiteral("Artículo 120")));
}

}  // namespace
