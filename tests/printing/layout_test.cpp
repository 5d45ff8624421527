/*
 * Checks the page layout engine from the outside: the tests build a Document, pass it to
 * layoutDocument and read the resulting pages back as positioned text, line and rect items.
 * Positions are in points with y growing downwards, and expected values are mostly derived from
 * margins, weights and a measured line height, so a font change moves both sides together. The
 * dump test is the exception, with its coordinates written out. Painting to an image is used for
 * dashes alone. The item pointers that texts(), lines(), rects() and findText() return are used
 * while their page is still held in a local variable.
 */
#include "services/printing/layout/document.h"
#include "services/printing/layout/document_layout.h"
#include "services/printing/layout/page_painter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>

#include <map>

using namespace doc;
using ::testing::Contains;
using ::testing::ElementsAre;

namespace {

// The vertical insets add up to 10 and so do the horizontal ones. The roll tests rely on the first
// sum: a 100 pt spacer must give a page 110 pt tall.
const Insets kRollMargins{5, 4, 5, 6};
// 10 mm is about 28.35 pt. PageSpec::a4() is called without margins below, so the tests hold only
// while its own default margin equals this value.
const double kA4Margin = mmToPt(10);

// Measures the height of one line by laying out a single short word on a roll without margins,
// where the page height is the line height. Tests size their spacers with it, so they can leave
// room for exactly so many lines without assuming font metrics.
double lineSpacing(const TextStyle& style = {}) {
  Document d(PageSpec::roll(kRoll80Width, Insets()));
  d.add(Text("x", style));
  return layoutDocument(d).pages.at(0).size.height();
}

// The origin lies on the baseline, so the descent has to be added to reach the lowest edge of the
// glyphs.
double bottomOf(const TextItem& t) { return t.origin.y() + t.descent; }

TEST(Layout, RollPagesKeepTheirWidthAndAreAsTallAsTheirContent) {
  // A millimetre is 72 / 25.4 pt, so 210 mm gives 595.28 and 80 mm gives 226.77. The tolerance is
  // half of the last decimal written here.
  EXPECT_NEAR(kA4Width, 595.28, 0.005);
  EXPECT_NEAR(kA4Height, 841.89, 0.005);
  EXPECT_NEAR(kRoll80Width, 226.77, 0.005);
  EXPECT_NEAR(kRoll58Width, 164.41, 0.005);
  EXPECT_NEAR(kRoll44Width, 124.72, 0.005);
  const double ls = lineSpacing();
  for (double width : {kRoll80Width, kRoll58Width, kRoll44Width, mmToPt(57)}) {
    Document d(PageSpec::roll(width, kRollMargins));
    d.add(Spacer(100));
    LaidOutDocument one = layoutDocument(d);
    ASSERT_EQ(one.pages.size(), 1u);
    EXPECT_DOUBLE_EQ(one.pages[0].size.width(), width);
    EXPECT_DOUBLE_EQ(one.pages[0].size.height(), 110);

    // Adds to a document that has already been laid out, so layout must leave the document
    // reusable. The two line feeds make three lines, which grow the page from 110 by three line
    // heights.
    d.add(Text("uno\ndos\ntres"));
    EXPECT_NEAR(layoutDocument(d).pages[0].size.height(), 110 + 3 * ls, 1e-9) << width;
  }
}

TEST(Layout, RollPageBreakGivesPagesOfTheirOwnHeight) {
  Document d(PageSpec::roll(kRoll58Width, kRollMargins));
  // Both pages carry the 10 pt of vertical margins themselves: 50 + 10 = 60 and 80 + 10 = 90. A
  // height shared between pages would give 90 twice.
  d.add(Spacer(50)).pageBreak().add(Spacer(80));
  const LaidOutDocument laid = layoutDocument(d);
  ASSERT_EQ(laid.pages.size(), 2u);
  EXPECT_DOUBLE_EQ(laid.pages[0].size.height(), 60);
  EXPECT_DOUBLE_EQ(laid.pages[1].size.height(), 90);
}

// Builds the sample table with column shares of 50, 20 and 30 percent. The row number is part of
// the text, so a test can tell from a text item which row it came from and detect rows that are
// lost, doubled or split.
Table productTable(int rows) {
  Table t({TableColumn::weighted(5), TableColumn::weighted(2, Align::Center), TableColumn::weighted(3, Align::Right)});
  t.header({"Producto", "Cant.", "Importe"}).grid(QColor("#999999"), 0.3).headerFill(QColor("#eeeeee")).padding(6);
  for (int i = 1; i <= rows; ++i) {
    // Every seventh row is two lines tall.
    const QString name = i % 7 == 0 ? QStringLiteral("Fila %1\nSegunda %1").arg(i) : QStringLiteral("Fila %1").arg(i);
    // Row 2 reads "Fila 2", "2", "₡200.00". Tests compare these joined with spaces, so changing
    // the format here breaks their expected lines.
    t.row({name, QString::number(i), QStringLiteral("₡%1.00").arg(i * 100)});
  }
  return t;
}

// 150 rows are enough to reach a third page, which gives a first, a middle and a last page to
// check for header repetition and row splits.
TEST(Layout, TableRepeatsItsHeaderAndNeverSplitsARow) {
  Document d(PageSpec::a4());
  d.pageNumberFooter();
  d.add(Text("REPORTE").size(16).bold());
  d.add(productTable(150));
  const LaidOutDocument laid = layoutDocument(d);
  ASSERT_GE(laid.pages.size(), 3u);

  std::map<int, int> rowPage;  // row -> page, seen once only
  for (std::size_t p = 0; p < laid.pages.size(); ++p) {
    const LaidOutPage& page = laid.pages[p];
    // The footer and the header are located in a loop of their own, because the checks that follow
    // compare the other items with them and must not depend on where they come in the item order.
    const TextItem* footer = nullptr;
    double headerY = -1;
    int headers = 0;
    for (const TextItem* t : page.texts()) {
      if (t->text.startsWith(QStringLiteral("Página"))) footer = t;
      if (t->text == u"Producto") {
        ++headers;
        headerY = t->origin.y();
      }
    }
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(headers, 1) << "page " << p + 1;
    for (const TextItem* t : page.texts()) {
      if (t == footer) continue;
      EXPECT_LT(bottomOf(*t), footer->bounds().top()) << t->text.toStdString();
      if (t->text.startsWith(QStringLiteral("Fila "))) {
        // Skips the five characters of "Fila ", so "Fila 14" gives 14. The emplace below fails if
        // the row was already met, which catches a row drawn twice, on the same page or on
        // another.
        const int row = t->text.mid(5).toInt();
        EXPECT_TRUE(rowPage.emplace(row, int(p)).second) << row;
        EXPECT_GT(t->origin.y(), headerY) << "row above the header on page " << p + 1;
      }
      if (t->text.startsWith(QStringLiteral("Segunda "))) {
        // "Segunda 14" gives 14 after eight characters. The first line of the row has to be
        // registered already, so this relies on texts() returning the upper line before the lower
        // one.
        const int row = t->text.mid(8).toInt();
        ASSERT_TRUE(rowPage.count(row));
        EXPECT_EQ(rowPage[row], int(p)) << "row " << row << " split across pages";
      }
    }
  }
  ASSERT_EQ(rowPage.size(), 150u);
  int lastPage = 0;
  // The map iterates by ascending row number, so it is enough that the page number never falls
  // from one entry to the next.
  for (const auto& [row, page] : rowPage) {
    EXPECT_GE(page, lastPage) << row;  // in order
    lastPage = page;
  }
}

TEST(Layout, TableHeaderIsNeverLeftAloneAtThePageFoot) {
  // The usable height of an A4 sheet here: 841.89 less two margins of 28.35, about 785.2 pt.
  const double capacity = kA4Height - 2 * kA4Margin;
  // One bold line plus the table's padding of 6 above and below. It must follow the padding set in
  // productTable, or the spacer below no longer leaves the intended gap.
  const double headerHeight = lineSpacing(TextStyle{.bold = true}) + 12;
  Document d(PageSpec::a4());
  d.add(Spacer(capacity - headerHeight - 2));  // room for the header, not for a row under it
  d.add(productTable(3));
  const LaidOutDocument laid = layoutDocument(d);
  ASSERT_EQ(laid.pages.size(), 2u);
  // The spacer draws nothing, so an empty first page shows that the header went over together with
  // its first row, though it would have fitted there with 2 pt to spare.
  EXPECT_TRUE(laid.pages[0].texts().empty());
  EXPECT_THAT(laid.pages[1].textLines(),
              ElementsAre("Producto Cant. Importe", "Fila 1 1 ₡100.00", "Fila 2 2 ₡200.00", "Fila 3 3 ₡300.00"));
}

TEST(Layout, PageNumbersKnowThePageCount) {
  Document d(PageSpec::a4());
  d.pageNumberFooter();
  for (int i = 0; i < 150; ++i) d.add(Text(QStringLiteral("Línea %1").arg(i)));
  const LaidOutDocument laid = layoutDocument(d);
  ASSERT_EQ(laid.pages.size(), 3u);
  for (int n = 1; n <= 3; ++n) {
    const LaidOutPage& page = laid.pages[std::size_t(n - 1)];
    // The total is known only once the whole flow has been laid out, yet it must already appear on
    // page 1 as "Página 1 de 3".
    const TextItem* footer = page.findText(QStringLiteral("Página %1 de 3").arg(n));
    ASSERT_NE(footer, nullptr) << n;
    // The footer is anchored to the bottom margin and not to the end of the text, so this must
    // hold on the last, partly filled page as well.
    EXPECT_NEAR(bottomOf(*footer), kA4Height - kA4Margin, 0.5);
    EXPECT_NEAR(footer->origin.x() + footer->width / 2, kA4Width / 2, 0.01);  // centred
  }
}

TEST(Layout, AFooterThatGrowsWithThePageCountGetsItsRoom) {
  // One footer line per page of the document: the first pass reserves one
  // line, the real count needs more, and the flow is laid out again.
  Document d(PageSpec::a4());
  // The footer height depends on the page count and the page count on the footer height: with 4
  // pages it takes 4 lines, which leaves less room for text and can add a page. The layout has to
  // settle on a count that agrees with the footers it draws.
  d.footer([](int n, int count) {
    Column c;
    for (int i = 0; i < count; ++i) c.add(Text(QStringLiteral("pie %1/%2 #%3").arg(n).arg(count).arg(i)));
    return Block(c);
  });
  for (int i = 0; i < 200; ++i) d.add(Text(QStringLiteral("Línea %1").arg(i)));
  const LaidOutDocument laid = layoutDocument(d);
  const int count = int(laid.pages.size());
  ASSERT_GE(count, 3);
  int lines = 0;
  for (const LaidOutPage& page : laid.pages) {
    // Start values that any real item replaces: the top is found as a minimum and the bottom as a
    // maximum. They also keep the comparison below true on a page with no flow text.
    double footerTop = 1e9, contentBottom = 0;
    int footerLines = 0;
    for (const TextItem* t : page.texts()) {
      if (t->text.startsWith(QStringLiteral("pie "))) {
        footerTop = std::min(footerTop, t->bounds().top());
        ++footerLines;
        // A footer built with the count from an earlier pass would be caught here. The space after
        // the number matters: with 4 pages "/4 " is found in "pie 2/4 #0" but would not be found
        // in "pie 2/40 #0".
        EXPECT_TRUE(t->text.contains(QStringLiteral("/%1 ").arg(count))) << t->text.toStdString();
      } else {
        contentBottom = std::max(contentBottom, bottomOf(*t));
        ++lines;
      }
    }
    EXPECT_EQ(footerLines, count);
    EXPECT_LT(contentBottom, footerTop);
  }
  // Laying out the flow again must neither lose lines nor leave those of the earlier pass behind.
  EXPECT_EQ(lines, 200);
}

TEST(Layout, KeepTogetherMovesAWholeBlockToTheNextPage) {
  const double capacity = kA4Height - 2 * kA4Margin;
  const double ls = lineSpacing();
  auto build = [&](bool keep) {
    Document d(PageSpec::a4());
    // Leaves room for two and a half lines. The column needs four, so it either splits after "a2"
    // or moves as a whole, and the half line keeps rounding from deciding which.
    d.add(Spacer(capacity - 2.5 * ls));
    Column c{Text("a1"), Text("a2"), Text("a3"), Text("a4")};
    if (keep)
      d.add(KeepTogether(c));
    else
      d.add(c);
    return layoutDocument(d);
  };
  const LaidOutDocument split = build(false);
  ASSERT_EQ(split.pages.size(), 2u);
  EXPECT_THAT(split.pages[0].textLines(), ElementsAre("a1", "a2"));
  const LaidOutDocument kept = build(true);
  ASSERT_EQ(kept.pages.size(), 2u);
  // Only the spacer remains on the first page. The kept block leaves the free space unused and
  // does not fill it with its first two lines.
  EXPECT_TRUE(kept.pages[0].texts().empty());
  EXPECT_THAT(kept.pages[1].textLines(), ElementsAre("a1", "a2", "a3", "a4"));
}

TEST(Layout, AHeadingKeptWithNextFollowsItsTableToTheNextPage) {
  const double capacity = kA4Height - 2 * kA4Margin;
  const double ls = lineSpacing();
  auto build = [&](bool withNext) {
    Document d(PageSpec::a4());
    // Room for the heading and one more line: not for the table's header and first row too.
    d.add(Spacer(capacity - 2.5 * ls));
    // The heading takes one line plus 2 pt, which leaves about a line and a half less 2 pt. The
    // table header fits into that, but its first row does not, so the table moves on. With
    // withNext(true) the heading needs room for itself, the header and the first row, three lines
    // and 2 pt in all, and must go with them.
    d.add(KeepTogether(Column{Text("TITULO"), Spacer(2)}).withNext(withNext));
    Table t({TableColumn::weighted(1), TableColumn::weighted(1)});
    t.header({"Tipo", "Monto"}).padding(0);
    for (int i = 0; i < 5; ++i) t.row({QStringLiteral("fila %1").arg(i), "1.00"});
    d.add(t);
    return layoutDocument(d);
  };
  const LaidOutDocument alone = build(false);
  ASSERT_EQ(alone.pages.size(), 2u);
  EXPECT_THAT(alone.pages[0].textLines(), ElementsAre("TITULO"));
  const LaidOutDocument kept = build(true);
  ASSERT_EQ(kept.pages.size(), 2u);
  EXPECT_TRUE(kept.pages[0].texts().empty());
  // Looks at the first three lines only, since the rest of the table has no bearing on the rule.
  EXPECT_EQ(kept.pages[1].textLines().mid(0, 3), (QStringList{"TITULO", "Tipo Monto", "fila 0 1.00"}));
}

TEST(Layout, SpacingAtAPageBreakCostsNothing) {
  const double capacity = kA4Height - 2 * kA4Margin;
  const double ls = lineSpacing();
  const Column block{Text("b1"), Text("b2")};
  auto pagesOf = [](const Document& d) {
    std::vector<QStringList> out;
    for (const LaidOutPage& p : layoutDocument(d).pages) out.push_back(p.textLines());
    return out;
  };

  // A kept block whose own spacing below runs past the foot stays where it fits.
  Document below(PageSpec::a4());
  // The two text lines leave 5 pt, while the block's trailing spacer wants 12. If the spacer
  // counted towards the height of the kept block, the block would move to page 2.
  below.add(Spacer(capacity - 2 * ls - 5));
  below.add(KeepTogether(Column{block, Spacer(12)}));
  below.add(Text("after"));
  EXPECT_EQ(pagesOf(below), (std::vector<QStringList>{{"b1", "b2"}, {"after"}}));

  // The spacing below one block and above the next counts once, the larger:
  // 12 below "a", 16 above the kept block, room for 16 but not 28.
  for (const double room : {2 * ls + 16.5, 2 * ls + 27.9}) {
    Document between(PageSpec::a4());
    between.add(Spacer(capacity - ls - room));
    between.add(KeepTogether(Column{Text("a"), Spacer(12)}));
    between.add(KeepTogether(Column{Spacer(16), block}));
    const LaidOutDocument laid = layoutDocument(between);
    ASSERT_EQ(laid.pages.size(), 1u) << room;
    // The distance between the two line tops less one line height leaves the pure spacing. It may
    // lie anywhere from the larger spacing to the sum of both; the test does not fix it more
    // closely.
    const double gap = laid.pages[0].findText("b1")->bounds().top() - laid.pages[0].findText("a")->bounds().top() - ls;
    EXPECT_GE(gap, 16 - 0.01) << room;
    EXPECT_LE(gap, 28 + 0.01) << room;
  }
  // Without room for the larger spacing the block moves on whole.
  Document tight(PageSpec::a4());
  // After "a" there is room for two lines and 15 pt, one point less than the 16 the block asks for
  // above itself.
  tight.add(Spacer(capacity - ls - (2 * ls + 15)));
  tight.add(KeepTogether(Column{Text("a"), Spacer(12)}));
  tight.add(KeepTogether(Column{Spacer(16), block}));
  EXPECT_EQ(pagesOf(tight), (std::vector<QStringList>{{"a"}, {"b1", "b2"}}));

  // Spacing that ends the document never makes a page of its own.
  Document end(PageSpec::a4());
  // The spacer and the last line fill the sheet exactly, so the whole 40 pt lies beyond the foot.
  end.add(Spacer(capacity - ls)).add(Text("last")).add(Spacer(40));
  EXPECT_EQ(layoutDocument(end).pages.size(), 1u);
}

TEST(Layout, SheetMarksNameEveryFurtherSheetAndNumberEverySheet) {
  auto build = [](int lines) {
    Document d(PageSpec::a4());
    d.sheetMarks(QStringLiteral("Factura N° 77"));
    d.add(Text("FACTURA").size(16).bold());
    for (int i = 0; i < lines; ++i) d.add(Text(QStringLiteral("Línea %1").arg(i)));
    return layoutDocument(d);
  };
  // One sheet: neither the name again nor a page number.
  const LaidOutDocument one = build(20);
  ASSERT_EQ(one.pages.size(), 1u);
  // With 20 lines everything fits on one sheet. The title being first and the last flow line being
  // last shows that no mark was put above or below them.
  EXPECT_EQ(one.pages[0].textLines().first(), "FACTURA");
  EXPECT_EQ(one.pages[0].textLines().last(), "Línea 19");

  const LaidOutDocument many = build(150);
  const int count = int(many.pages.size());
  ASSERT_EQ(count, 3);
  int seen = 0;
  for (int n = 1; n <= count; ++n) {
    const LaidOutPage& page = many.pages[std::size_t(n - 1)];
    const QStringList lines = page.textLines();
    // The first sheet already opens with its own title, so the mark appears from the second sheet
    // on.
    EXPECT_EQ(lines.first(), n == 1 ? QStringLiteral("FACTURA") : QStringLiteral("Factura N° 77")) << n;
    EXPECT_EQ(lines.last(), QStringLiteral("Página %1 de %2").arg(n).arg(count)) << n;
    const TextItem* footer = page.findText(lines.last());
    // Stays null on the first sheet, where there is no mark to compare with, so the checks that
    // use it are guarded.
    const TextItem* name = n > 1 ? page.findText(QStringLiteral("Factura N° 77")) : nullptr;
    EXPECT_NEAR(bottomOf(*footer), kA4Height - kA4Margin, 0.5);
    if (name) {
      EXPECT_NEAR(name->bounds().top(), kA4Margin, 0.5);
    }
    for (const TextItem* t : page.texts()) {
      if (!t->text.startsWith(QStringLiteral("Línea"))) continue;
      ++seen;
      EXPECT_LT(bottomOf(*t), footer->bounds().top()) << t->text.toStdString();
      if (name) {
        EXPECT_GT(t->bounds().top(), bottomOf(*name)) << t->text.toStdString();
      }
    }
  }
  // The marks take height away from the flow, so this makes sure that no line disappeared or was
  // repeated when the room shrank.
  EXPECT_EQ(seen, 150);
}

TEST(Layout, RowSharesWidthByWeightAndPlacesIntrinsicChildren) {
  Document d(PageSpec::roll(kRoll80Width, kRollMargins));
  const double left = kRollMargins.left;
  const double width = kRoll80Width - kRollMargins.horizontal();
  // The weights 5, 2 and 3 add up to 10, so the shares end at 50, 70 and 100 percent of the
  // content width. "Cant" is centred between 50 and 70, hence the factor 0.6 below.
  d.add(Row().flex(Text("Producto"), 5).flex(Text("Cant").center(), 2).flex(Text("Total").right(), 3));
  // The empty block takes up all the width that the fixed label and the amount leave over, which
  // pushes the amount to the right edge at its natural width.
  d.add(Row().fixed(Text("TOTAL:"), 50).flex(Block()).intrinsic(Text("₡1,234.50")));
  // Copies the page, because the laid out document is a temporary that is gone after this
  // statement. A reference would leave the item pointers below dangling.
  const LaidOutPage page = layoutDocument(d).pages.at(0);

  const TextItem* cant = page.findText("Cant");
  const TextItem* total = page.findText("Total");
  const TextItem* amount = page.findText(QStringLiteral("₡1,234.50"));
  ASSERT_TRUE(cant && total && amount);
  EXPECT_NEAR(page.findText("Producto")->origin.x(), left, 1e-9);
  EXPECT_NEAR(cant->origin.x() + cant->width / 2, left + width * 0.6, 1e-6);  // centre of the 5..7 share
  EXPECT_NEAR(total->origin.x() + total->width, left + width, 1e-6);
  EXPECT_NEAR(amount->origin.x() + amount->width, left + width, 1e-6);
  EXPECT_NEAR(amount->width, intrinsicWidth(Text("₡1,234.50")), 1e-9);
}

TEST(Layout, RowBaselineAlignmentLinesUpMixedSizes) {
  Document d(PageSpec::roll(kRoll80Width, kRollMargins));
  // The two texts differ in ascent, so aligning their tops or centres would give them different
  // baselines. The origins must match exactly.
  d.add(Row().crossAlign(CrossAlign::Baseline).intrinsic(Text("TOTAL").size(20)).flex(Text("₡5.00").size(8).right()));
  const LaidOutPage page = layoutDocument(d).pages.at(0);
  EXPECT_DOUBLE_EQ(page.findText("TOTAL")->origin.y(), page.findText(QStringLiteral("₡5.00"))->origin.y());
}

TEST(Layout, TextWrapsElidesAndBreaksLongWords) {
  const QString sentence = QStringLiteral("El veloz murciélago hindú comía feliz cardillo y kiwi junto a la cigüeña");
  const double width = 90;
  auto lay = [&](Text t) {
    // The 5 pt margins on either side take up the extra 10, so the text has exactly the given
    // width.
    Document d(PageSpec::roll(width + 10, Insets::all(5)));
    d.add(std::move(t));
    return layoutDocument(d).pages.at(0);
  };

  const LaidOutPage wrapped = lay(Text(sentence));
  EXPECT_GT(wrapped.texts().size(), 3u);
  for (const TextItem* t : wrapped.texts()) EXPECT_LE(t->width, width + 0.01) << t->text.toStdString();
  // A line break replaces the space between two words, so joining the lines with spaces must
  // restore the sentence with nothing lost or added.
  EXPECT_EQ(wrapped.textLines().join(u' '), sentence);

  const LaidOutPage two = lay(Text(sentence).maxLines(2));
  ASSERT_EQ(two.textLines().size(), 2);
  EXPECT_TRUE(two.textLines().last().endsWith(QStringLiteral("…")));
  for (const TextItem* t : two.texts()) EXPECT_LE(t->width, width + 0.01);

  const LaidOutPage one = lay(Text(sentence).wrap(false));
  ASSERT_EQ(one.texts().size(), 1u);
  EXPECT_TRUE(one.texts()[0]->text.startsWith(QStringLiteral("El veloz")));
  EXPECT_TRUE(one.texts()[0]->text.endsWith(QStringLiteral("…")));
  EXPECT_LE(one.texts()[0]->width, width + 0.01);

  const QString word = QStringLiteral("Electroencefalografistamente-pan-dulce-ñ");
  const LaidOutPage broken = lay(Text(word));
  EXPECT_GT(broken.texts().size(), 1u);
  for (const TextItem* t : broken.texts()) EXPECT_LE(t->width, width + 0.01);
  // Joined without a separator, since a word broken for lack of room must not gain a hyphen or any
  // other character at the break.
  EXPECT_EQ(broken.textLines().join(QString()), word);
}

TEST(Layout, RichTextRunsShareALine) {
  const TextStyle bold{.size = 9, .bold = true};
  const TextStyle regular{.size = 9};
  Document d(PageSpec::roll(kRoll80Width, kRollMargins));
  d.add(Text::rich({{QStringLiteral("Pago: "), bold}, {QStringLiteral("Efectivo + Tarjeta"), regular}}));
  const LaidOutPage page = layoutDocument(d).pages.at(0);
  // Two items with different styles read as one line here, because textLines() merges runs that
  // sit on the same line.
  EXPECT_THAT(page.textLines(), ElementsAre("Pago: Efectivo + Tarjeta"));
  ASSERT_EQ(page.texts().size(), 2u);
  EXPECT_TRUE(page.texts()[0]->style.bold);
  EXPECT_FALSE(page.texts()[1]->style.bold);
  // The second run starts exactly where the first one ends; a gap or an overlap between
  // differently styled runs would show here.
  EXPECT_NEAR(page.texts()[1]->origin.x(), page.texts()[0]->origin.x() + page.texts()[0]->width, 1e-9);
}

TEST(Layout, BoxPlacesItsContentInsideBorderAndPadding) {
  Document d(PageSpec::a4());
  d.add(Box(Text("TOTAL A PAGAR: ₡17.41").right())
            .fill(QColor("#f5f5f5"))
            .border(QColor("#bbbbbb"), 1)
            .radius(6)
            .padding(14)
            .width(320, Align::Right));
  const LaidOutPage page = layoutDocument(d).pages.at(0);
  ASSERT_EQ(page.rects().size(), 1u);
  const RectItem& r = *page.rects()[0];
  // The stroke is centred on the rectangle's edge, so half of the 1 pt border lies outside it. The
  // rectangle is therefore 319 wide and the box with its border 320.
  EXPECT_NEAR(r.rect.right() + 0.5, kA4Width - kA4Margin, 1e-9);  // the stroke ends at the content edge
  EXPECT_NEAR(r.rect.width() + 1, 320, 1e-9);
  EXPECT_EQ(r.radius, 6);
  const TextItem& t = *page.texts().at(0);
  // From the content edge inwards come the full border of 1 and the padding of 14, so the
  // right-aligned text ends 15 pt before the edge.
  EXPECT_NEAR(t.origin.x() + t.width, kA4Width - kA4Margin - 1 - 14, 1e-6);
  EXPECT_NEAR(t.bounds().top(), kA4Margin + 1 + 14, 1e-6);
}

TEST(Layout, DashedRuleIsLaidOutAndPaintedAsDashes) {
  Document d(PageSpec::roll(kRoll58Width, Insets::all(4)));
  d.add(Rule().dashed(3, 3).thickness(1).color(Qt::black));
  d.add(Rule().length(120).thickness(1).color(Qt::black).margin(4, 0));
  const LaidOutPage page = layoutDocument(d).pages.at(0);
  ASSERT_EQ(page.lines().size(), 2u);
  const LineItem& dashed = *page.lines()[0];
  EXPECT_EQ(dashed.dash, 3);
  EXPECT_EQ(dashed.gap, 3);
  EXPECT_NEAR(dashed.to.x() - dashed.from.x(), kRoll58Width - 8, 1e-9);
  const LineItem& plain = *page.lines()[1];
  EXPECT_EQ(plain.dash, 0);
  // A rule shorter than the content is centred: (164.41 - 120) / 2 puts its start at about 22.2
  // pt.
  EXPECT_NEAR(plain.from.x(), (kRoll58Width - 120) / 2, 1e-9);  // centred

  // Painted at 4 px/pt, the dashed line alternates 12 px of ink and 12 of paper.
  const QImage image = doc::renderPageImage(page, 4);
  const int y = int(dashed.from.y() * 4);
  std::vector<int> inkRuns;
  int run = 0;
  // Scans one pixel row along the line and leaves out the end pixels, where a partly covered pixel
  // could distort the result. The first dash is thus measured about one pixel short, which the
  // tolerance of 2 allows for.
  for (int x = int(dashed.from.x() * 4) + 1; x < int(dashed.to.x() * 4) - 1; ++x) {
    if (qGray(image.pixel(x, y)) < 128) {
      ++run;
    } else if (run > 0) {
      // A run is recorded when paper follows it. One that reaches the end of the scan is dropped,
      // so a dash cut short by the end of the line is not measured.
      inkRuns.push_back(run);
      run = 0;
    }
  }
  // The line is about 156 pt long and a dash with its gap takes 6, which makes some 26 dashes. A
  // line painted solid would give none, since no paper would end its run.
  ASSERT_GE(inkRuns.size(), 20u);
  for (int r : inkRuns) EXPECT_NEAR(r, 12, 2);
}

TEST(Layout, DumpIsTheLaidOutTreeAsText) {
  Document d(PageSpec::roll(kRoll58Width, Insets::all(mmToPt(2))));
  d.title(QStringLiteral("Prueba"));
  d.add(Text("TU NEGOCIO").bold().size(12).center());
  d.add(Rule().dashed(3, 3).margin(1, 1));
  d.add(Row().flex(Text("TOTAL:").bold()).intrinsic(Text("₡1,234.50").bold()));
  d.add(Box(Text("¡Gracias!").italic().size(8))
            .fill(QColor("#eeeeee"))
            .border(QColor("#999999"), 0.5)
            .radius(3)
            .padding(2));
  const LaidOutDocument laid = layoutDocument(d);
  // These numbers can be derived by hand. The 2 mm margin is 5.67, so the content runs from 5.67
  // to 158.74. The title starts at (164.41 - 75.94) / 2 = 44.24, and the amount ends at 112.71 +
  // 46.03 = 158.74. The rectangle begins half a stroke further in at 5.92, and its text at 5.67 +
  // 0.5 + 2 = 8.17. A change in font metrics or default styles needs new values here.
  const std::string expected = "document \"Prueba\" pages=1\n"
                               "page 1 164.41 x 53.35\n"
                               "  text 44.24 16.53 w=75.94 Helvetica-Bold 12 #000000 \"TU NEGOCIO\"\n"
                               "  line 5.67 20.72 -> 158.74 20.72 w=0.50 #999999 dash=3.00/3.00\n"
                               "  text 5.67 31.01 w=35.67 Helvetica-Bold 10 #000000 \"TOTAL:\"\n"
                               "  text 112.71 31.01 w=46.03 Helvetica-Bold 10 #000000 \"₡1,234.50\"\n"
                               "  rect 5.92 33.72 152.57 x 13.72 fill=#eeeeee stroke=#999999/0.50 r=3.00\n"
                               "  text 8.17 43.22 w=32.39 Helvetica-Oblique 8 #000000 \"¡Gracias!\"\n";
  EXPECT_EQ(laid.dump().toStdString(), expected);
  // A second layout of the same document must give the same text, so layout may neither change the
  // document nor depend on an earlier run.
  EXPECT_EQ(layoutDocument(d).dump(), laid.dump());
}

// Every text run on the page lies inside the content area.
void expectInsideContent(const LaidOutPage& page, const PageSpec& spec, int number) {
  for (const TextItem* t : page.texts()) {
    EXPECT_GE(t->bounds().top(), spec.margins.top - 0.01) << "page " << number << ": " << t->text.toStdString();
    EXPECT_LE(t->bounds().bottom(), spec.height - spec.margins.bottom + 0.01)
        << "page " << number << ": " << t->text.toStdString();
  }
}

TEST(Layout, ALabelKeepsItsWidthBesideALongValue) {
  const TextStyle s{.size = 10};
  const QString method = QStringLiteral("Transferencia bancaria SINPE (BCR cuenta corriente)");
  // Labels whose words, measured one by one, come out wider than the whole line.
  for (const QString& label :
       {QStringLiteral("Método de Pago:"), QStringLiteral("Saldo Anterior:"), QStringLiteral("IVA (13%):")}) {
    for (double width : {mmToPt(57), kRoll58Width, kRoll80Width}) {
      Document d(PageSpec::roll(width, Insets::all(5)));
      d.add(Row().intrinsic(Text(label, s)).flex(Text(method, s).right()).spacing(4));
      const LaidOutPage page = layoutDocument(d).pages.at(0);
      // Finding the label as a single item already proves that it was not broken into several
      // lines.
      const TextItem* l = page.findText(label);
      ASSERT_NE(l, nullptr) << width << "\n" << page.textLines().join(u'\n').toStdString();
      EXPECT_LE(l->width, intrinsicWidth(Text(label, s)) + 0.01);
      // The value wraps in what is left, right-aligned, every word kept.
      QStringList rest = page.textLines();
      // textLines() puts a space between label and value, so the label and one more character are
      // removed. What remains on all lines must be the value, word for word.
      rest.first().remove(0, label.size() + 1);
      EXPECT_EQ(rest.join(u' ').toStdString(), method.toStdString()) << width;
      for (const TextItem* t : page.texts()) {
        if (t == l) continue;
        // The value may use only the width right of the label and the spacing of 4, on its later
        // lines too; it must not run back under the label.
        EXPECT_GE(t->origin.x(), l->origin.x() + l->width + 4 - 0.01) << t->text.toStdString();
        EXPECT_NEAR(t->origin.x() + t->width, width - 5, 0.01) << t->text.toStdString();
      }
    }
  }
}

TEST(Layout, AWholeAmountMovesUnderItsRowInsteadOfBreaking) {
  const TextStyle s{.size = 10, .bold = true};
  const double width = kRoll44Width - 10;
  const QString amount = QStringLiteral("₡139,506,171.71");
  const QString bigger = QStringLiteral("₡1,000,000,000.00");
  Document d(PageSpec::roll(kRoll44Width, Insets::all(5)));
  // Label first: the amount goes under it, on the right edge.
  d.add(Row().intrinsic(Text("Subtotal:", s)).flex(Text(amount, s).right().keepWhole()).spacing(4));
  // Both intrinsic, pushed apart: the same.
  d.add(Row().intrinsic(Text("TOTAL:", s)).flex(Block()).intrinsic(Text(amount, s).keepWhole()).spacing(4));
  // Column shares: an amount its share cannot hold sits under the row with
  // its right edge on its share's; one that fits stays on the row's baseline.
  const TextStyle b{.size = 7};
  d.add(Row()
            .flex(Text("Pastel de bodas", b), 5)
            .flex(Text("12", b).center().keepWhole(), 2)
            .flex(Text(bigger, b).center().keepWhole(), 3)
            .flex(Text("₡5.00", b).right().keepWhole(), 3)
            .spacing(2));
  const LaidOutPage page = layoutDocument(d).pages.at(0);
  // The order shows where the amounts went: the two totals follow their labels, and in the last
  // row the large price comes after "bodas", below the tallest cell, while "₡5.00" stays on the
  // first line.
  EXPECT_EQ(page.textLines(),
            (QStringList{"Subtotal:", amount, "TOTAL:", amount, "Pastel de 12 ₡5.00", "bodas", bigger}))
      << page.textLines().join(u'\n').toStdString();

  std::vector<const TextItem*> amounts;
  for (const TextItem* t : page.texts())
    if (t->text == amount) amounts.push_back(t);
  ASSERT_EQ(amounts.size(), 2u);
  for (const TextItem* t : amounts) {
    EXPECT_EQ(t->style.size, 10);  // never shrunk
    EXPECT_NEAR(t->origin.x() + t->width, 5 + width, 0.01);
  }
  EXPECT_GT(amounts[0]->origin.y(), page.findText("Subtotal:")->origin.y());
  EXPECT_NEAR(page.findText("TOTAL:")->width, intrinsicWidth(Text("TOTAL:", s)), 0.01);

  const TextItem* name = page.findText("Pastel de");
  const TextItem* small = page.findText(QStringLiteral("₡5.00"));
  const TextItem* moved = page.findText(bigger);
  ASSERT_TRUE(name && small && moved);
  EXPECT_DOUBLE_EQ(small->origin.y(), name->origin.y());
  EXPECT_EQ(moved->style.size, 7);
  // Three gaps of 2 are taken off the width, and the weights 5 + 2 + 3 + 3 make 13 parts of about
  // 8.36 pt. The price share ends after 10 parts and two gaps, at about 5 + 83.6 + 4 = 92.6. The
  // amount is centred by its own style, yet once moved it lines up with that right edge.
  const double share = (width - 6) / 13;
  EXPECT_NEAR(moved->origin.x() + moved->width, 5 + share * 10 + 4, 0.01);  // the price share's right edge
  EXPECT_GT(moved->bounds().top(), page.findText("bodas")->bounds().bottom() - 0.01);
}

// The cell of a grid table that holds `t`: the nearest grid lines around it.
QRectF gridCellAround(const LaidOutPage& page, const TextItem& t, double lineWidth) {
  const QPointF mid = t.bounds().center();
  double left = -1e9, right = 1e9, top = -1e9, bottom = 1e9;
  for (const LineItem* l : page.lines()) {
    // The stroke width tells grid lines from other rules on the page, so the caller must pass the
    // width given to the table's grid.
    if (std::abs(l->width - lineWidth) > 0.001) continue;
    const double y0 = std::min(l->from.y(), l->to.y()), y1 = std::max(l->from.y(), l->to.y());
    const double x0 = std::min(l->from.x(), l->to.x()), x1 = std::max(l->from.x(), l->to.x());
    if (x0 == x1 && y0 <= mid.y() && mid.y() <= y1) {
      if (x0 <= mid.x()) left = std::max(left, x0);
      if (x0 >= mid.x()) right = std::min(right, x0);
    }
    if (y0 == y1 && x0 <= mid.x() && mid.x() <= x1) {
      if (y0 <= mid.y()) top = std::max(top, y0);
      if (y0 >= mid.y()) bottom = std::min(bottom, y0);
    }
  }
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

TEST(Layout, AWholeAmountStaysInsideItsGridCell) {
  // Narrow: the amount column is about 85 pt, 73 pt inside its padding.
  const QString fits = QStringLiteral("₡1.00");
  const QString lowered = QStringLiteral("₡123,456,789.00");          // fits when lowered a little
  const QString wrapped = QStringLiteral("₡999,999,999,999,999.99");  // too wide even at 70 %
  Document d(PageSpec::a4());
  Table t({TableColumn::weighted(5), TableColumn::weighted(3, Align::Right)});
  t.header({"Producto", "Importe"}).grid(QColor("#999999"), 0.3).padding(6).style(TextStyle{.size = 13});
  for (const QString& amount : {fits, lowered, wrapped}) t.row({"Pan", TableCell(amount).keepWhole()});
  d.add(Box(t).width(260));
  const LaidOutPage page = layoutDocument(d).pages.at(0);
  const std::string all = page.textLines().join(u'\n').toStdString();

  // Each amount reads whole in its own cell, right-aligned, every glyph box inside the cell's lines.
  const double right = kA4Margin + 260 - 6;
  std::map<double, QString> cells;  // cell top -> the amount's pieces, top to bottom
  for (const TextItem* item : page.texts()) {
    // Picks the amounts and their continuation pieces, which begin with a digit because a cut
    // comes after a comma. Names and headings start with letters and drop out.
    if (!item->text.startsWith(u'₡') && !item->text.front().isDigit()) continue;
    const QRectF cell = gridCellAround(page, *item, 0.3);
    const QRectF box = item->bounds();
    EXPECT_GE(box.left(), cell.left()) << item->text.toStdString() << "\n" << all;
    EXPECT_LE(box.right(), cell.right()) << item->text.toStdString();
    EXPECT_GE(box.top(), cell.top()) << item->text.toStdString();
    EXPECT_LE(box.bottom(), cell.bottom()) << item->text.toStdString();
    EXPECT_NEAR(item->origin.x() + item->width, right, 0.01) << item->text.toStdString();
    // The font may shrink to 70 percent and no further: 13 * 0.7 = 9.1.
    EXPECT_GE(item->style.size, 13 * 0.7 - 0.01) << item->text.toStdString();
    // The pieces of one amount share the same cell top and are appended in order. As the map sorts
    // by that top, reading it out gives the amounts row by row.
    cells[cell.top()] += item->text;
  }
  QStringList read;
  for (const auto& [top, text] : cells) read << text;
  EXPECT_EQ(read, (QStringList{fits, lowered, wrapped})) << all;
  EXPECT_EQ(page.findText(fits)->style.size, 13);
  EXPECT_LT(page.findText(lowered)->style.size, 13);
  // Lowered on one line, it keeps its row's baseline.
  double nearest = 1e9;
  for (const TextItem* item : page.texts())
    if (item->text == u"Pan")
      nearest = std::min(nearest, std::abs(item->origin.y() - page.findText(lowered)->origin.y()));
  EXPECT_LT(nearest, 0.01);
  // The widest is cut after a digit group's comma only.
  for (const TextItem* item : page.texts())
    if (wrapped.startsWith(item->text) && item->text != wrapped) {
      EXPECT_TRUE(item->text.endsWith(u',')) << all;
    }
  EXPECT_EQ(page.findText(wrapped), nullptr) << all;
}

TEST(Layout, ARowTallerThanAPageContinuesOnTheNextPages) {
  QStringList words;
  // Numbered words make every piece unique, so a word that is lost, repeated or out of order at a
  // page break shows up in the comparison.
  for (int i = 0; words.join(u' ').size() < 4700; ++i) words << QStringLiteral("palabra%1").arg(i);
  const PageSpec spec = PageSpec::a4();
  // Room left for many lines, for the header and a line or two, for the header alone.
  for (const double before : {100.0, 700.0, 745.0}) {
    Document d(spec);
    d.pageNumberFooter();
    d.add(Spacer(before));
    Table t = productTable(2);
    // Placed before the two normal rows, so the test also covers how the table carries on after a
    // row that spans pages.
    t.rows.insert(t.rows.begin(), {words.join(u' '), QStringLiteral("1"), QStringLiteral("₡1.00")});
    d.add(t);
    const LaidOutDocument laid = layoutDocument(d);
    ASSERT_GE(laid.pages.size(), 2u) << before;

    QStringList seen;
    for (std::size_t p = 0; p < laid.pages.size(); ++p) {
      const LaidOutPage& page = laid.pages[p];
      expectInsideContent(page, spec, int(p) + 1);
      const TextItem* header = page.findText("Producto");
      bool rowBelowHeader = false;
      for (const TextItem* t : page.texts()) {
        if (t->text.startsWith(QStringLiteral("palabra")) || t->text.startsWith(QStringLiteral("Fila")))
          rowBelowHeader = rowBelowHeader || (header && t->origin.y() > header->origin.y());
        if (t->text.startsWith(QStringLiteral("palabra"))) seen << t->text.split(u' ', Qt::SkipEmptyParts);
      }
      // A header must have row text below it on the same page. Only the first page may lack one,
      // when the table did not start there at all.
      if (header)
        EXPECT_TRUE(rowBelowHeader) << "header alone on page " << p + 1 << " (" << before << ")";
      else
        EXPECT_EQ(p, 0u) << "no header on page " << p + 1;
    }
    EXPECT_EQ(seen, words) << before;  // every word, once, in order
    const QString last = laid.pages.back().textLines().join(u'\n');
    // The last normal row has to follow the tall one intact, with its three cells on one line.
    EXPECT_TRUE(last.contains(QStringLiteral("Fila 2 2 ₡200.00"))) << last.toStdString();
  }

  // A paragraph taller than a page continues too.
  Document plain(spec);
  // At size 30 the same words fill more than one page without a table around them, so splitting
  // must work for a plain paragraph as well.
  plain.add(Text(words.join(u' ')).size(30));
  const LaidOutDocument laid = layoutDocument(plain);
  ASSERT_GE(laid.pages.size(), 2u);
  QStringList seen;
  for (std::size_t p = 0; p < laid.pages.size(); ++p) {
    expectInsideContent(laid.pages[p], spec, int(p) + 1);
    for (const QString& line : laid.pages[p].textLines()) seen << line.split(u' ');
  }
  EXPECT_EQ(seen, words);
}

TEST(Layout, ImpossiblePagesAreRefused) {
  // The margins of 10 on both sides use up the whole width of 20, so nothing is left to lay text
  // in.
  EXPECT_THROW(layoutDocument(Document(PageSpec::roll(20, Insets::all(10)))), LayoutError);
  // Here the margins add up to 40 and use up the smaller dimension completely.
  EXPECT_THROW(layoutDocument(Document(PageSpec{100, 40, Insets::all(20)})), LayoutError);
  Document tallHeader(PageSpec::a4());
  // A header of 900 pt is taller than the sheet itself, at 841.89, so no flow could ever be
  // placed. It must end in an error and not in an endless series of pages.
  tallHeader.header([](int, int) { return Block(Spacer(900)); });
  EXPECT_THROW(layoutDocument(tallHeader), LayoutError);
  // Comparisons with NaN are false, so a plain test for a width of zero or less would let it
  // through. It has to be refused explicitly.
  EXPECT_THROW(layoutDocument(Document(PageSpec::roll(std::nan(""), Insets()))), LayoutError);
}

}  // namespace
