#pragma once
// The blocks a printed document is built from. They are plain values: build
// them, copy them, hand them to a Document; nothing is measured until the
// document is laid out. Sizes are PDF points.
//
//   doc::Text("Factura N° 12").size(10).bold().align(doc::Align::Center)
//   doc::Text::rich({{"Pago: ", bold}, {"Efectivo + Tarjeta", regular}})
//   doc::Row().flex(doc::Text("Subtotal:")).intrinsic(doc::Text("₡1,500.00"))
//   doc::Column{title, subtitle}.spacing(2)
//   doc::Table({doc::TableColumn::weighted(5), doc::TableColumn::weighted(3, doc::Align::Right)})
//       .header({"Producto", "Importe"}).row({"Pan", "₡1,000.00"}).grid(grey, 0.3)
//   doc::Box(content).fill(lightGrey).border(grey, 0.5).radius(6).padding(14).width(320, doc::Align::Right)
//   doc::Rule().dashed(3, 3).margin(2, 2)
//   doc::Spacer(35), doc::KeepTogether(block), doc::KeepTogether(heading).withNext(), doc::PageBreak()
//
// Fonts: the family "Helvetica" (and "Helvetica-Bold", "Helvetica-Oblique",
// "Helvetica-BoldOblique") is the bundled Helvetica-metric family; "Open Sans"
// (or "assets/fonts/open-sans.regular.ttf") is the bundled Open Sans.

#include "services/printing/layout/page_setup.h"

#include <QColor>
#include <QString>

#include <concepts>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace doc {

enum class Align { Left, Center, Right };

// How children of a row sit across its height, or children of a column
// across its width (Baseline only applies to rows: first baselines line up).
enum class CrossAlign { Start, Center, End, Stretch, Baseline };

struct TextStyle {
  QString family = QStringLiteral("Helvetica");
  double size = 10;
  bool bold = false;
  bool italic = false;
  QColor color = QColor(0, 0, 0);

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct TextRun {
  QString text;
  TextStyle style;
};

struct Text;
struct Row;
struct Column;
struct Table;
struct Box;
struct Rule;
struct Spacer;
struct KeepTogether;
struct PageBreak;
struct BlockNode;

// Any block. A default Block is empty (no height, no width).
class Block {
public:
  Block();
  Block(Text b);
  Block(Row b);
  Block(Column b);
  Block(Table b);
  Block(Box b);
  Block(Rule b);
  Block(Spacer b);
  Block(KeepTogether b);
  Block(PageBreak b);

  const BlockNode& node() const { return *node_; }

private:
  std::shared_ptr<const BlockNode> node_;
};

template <class T>
concept BlockLike = std::convertible_to<T, Block>;

// A paragraph of one or more runs. Lines wrap at spaces (a word wider than the
// line is broken between characters); "\n" starts a new line. With maxLines or
// without wrapping, text that does not fit ends in "…".
//
// keepWhole() marks a value that must be read in one piece, an amount above
// all: it stays on one line at its own size, is never wrapped, shrunk or cut.
// In a row or a lineless table whose share for it is too narrow it moves to a
// line of its own under the row, right-aligned (see Row and Table); in a grid
// cell it stays in the cell (see TableCell). Only a value wider than the whole
// line it is then given still wraps, so that nothing is lost.
struct Text {
  std::vector<TextRun> runs;
  Align alignment = Align::Left;
  bool wrapping = true;
  bool whole = false;
  int maxLineCount = 0;  // 0: no limit

  Text() = default;
  explicit Text(QString text, TextStyle style = {}) { runs.push_back({std::move(text), std::move(style)}); }
  static Text rich(std::vector<TextRun> parts) {
    Text t;
    t.runs = std::move(parts);
    return t;
  }

  Text& add(QString text, TextStyle style) {
    runs.push_back({std::move(text), std::move(style)});
    return *this;
  }
  // Style changes apply to every run.
  Text& family(const QString& f) {
    return each([&](TextStyle& s) { s.family = f; });
  }
  Text& size(double pt) {
    return each([&](TextStyle& s) { s.size = pt; });
  }
  Text& bold(bool on = true) {
    return each([&](TextStyle& s) { s.bold = on; });
  }
  Text& italic(bool on = true) {
    return each([&](TextStyle& s) { s.italic = on; });
  }
  Text& color(const QColor& c) {
    return each([&](TextStyle& s) { s.color = c; });
  }
  Text& align(Align a) {
    alignment = a;
    return *this;
  }
  Text& center() { return align(Align::Center); }
  Text& right() { return align(Align::Right); }
  Text& wrap(bool on) {
    wrapping = on;
    return *this;
  }
  Text& maxLines(int n) {
    maxLineCount = n;
    return *this;
  }
  Text& keepWhole(bool on = true) {
    whole = on;
    return *this;
  }

private:
  template <class F>
  Text& each(F f) {
    for (TextRun& r : runs) f(r.style);
    return *this;
  }
};

enum class Sizing { Flex, Fixed, Intrinsic };

struct RowItem {
  Block block;
  Sizing sizing = Sizing::Flex;
  double value = 1;  // weight for Flex, width for Fixed
};

// Children side by side. Fixed children get their width, intrinsic ones their
// natural width (capped by what is left), and flex ones share the rest by
// weight. An empty Block as a flex child pushes the others apart.
//
// A label beside a long value: the label intrinsic, the value flex, so the
// label keeps its width and the value wraps in what is left:
//   Row().intrinsic(Text("Método de Pago:")).flex(Text(method).right())
// A whole text (Text::keepWhole) that its share cannot hold leaves its place
// empty and goes on a line of its own under the row, its right edge on its
// share's right edge (on the row's right edge when it is wider than that, or
// when it was an intrinsic child, whose room goes back to the flex ones).
struct Row {
  std::vector<RowItem> items;
  double gap = 0;
  CrossAlign cross = CrossAlign::Start;

  Row& flex(Block b, double weight = 1) {
    items.push_back({std::move(b), Sizing::Flex, weight});
    return *this;
  }
  Row& fixed(Block b, double width) {
    items.push_back({std::move(b), Sizing::Fixed, width});
    return *this;
  }
  Row& intrinsic(Block b) {
    items.push_back({std::move(b), Sizing::Intrinsic, 0});
    return *this;
  }
  Row& spacing(double s) {
    gap = s;
    return *this;
  }
  Row& crossAlign(CrossAlign c) {
    cross = c;
    return *this;
  }
};

// Children one under the other. Stretch gives each child the full width;
// Start, Center and End give it its natural width and place it. At the top
// level of a document a column may break across pages between its children;
// a child taller than a page (a very long paragraph) continues on the next
// page between its lines.
struct Column {
  std::vector<Block> children;
  double gap = 0;
  CrossAlign cross = CrossAlign::Stretch;

  Column() = default;
  Column(std::initializer_list<Block> list) : children(list) {}

  Column& add(Block b) {
    children.push_back(std::move(b));
    return *this;
  }
  Column& spacing(double s) {
    gap = s;
    return *this;
  }
  Column& crossAlign(CrossAlign c) {
    cross = c;
    return *this;
  }
};

struct TableColumn {
  double weight = 1;
  double width = 0;  // > 0: a fixed width, the weight is then ignored
  Align align = Align::Left;

  static TableColumn weighted(double weight, Align align = Align::Left) { return {weight, 0, align}; }
  static TableColumn fixed(double width, Align align = Align::Left) { return {0, width, align}; }
};

// A text cell takes the table's style and the column's alignment unless it
// says otherwise; a block cell is laid out as it is, across the cell width.
// A whole cell (an amount) that its column cannot hold: in a table without
// grid lines it goes on a line of its own at the foot of its row, right-aligned
// on its column's right edge; between grid lines it stays in its cell, its
// size lowered to fit (down to 70 %) and, wider still, wrapped after the comma
// of a digit group.
struct TableCell {
  QString text;
  std::optional<Block> block;
  std::optional<Align> align;
  std::optional<TextStyle> style;
  QColor fill;  // invalid: none
  bool whole = false;

  TableCell() = default;
  TableCell(QString t) : text(std::move(t)) {}
  TableCell(const char* utf8) : text(QString::fromUtf8(utf8)) {}
  template <BlockLike B>
    requires(!std::convertible_to<B, QString>)
  TableCell(B b) : block(Block(std::move(b))) {}

  TableCell& alignAs(Align a) {
    align = a;
    return *this;
  }
  TableCell& styled(TextStyle s) {
    style = std::move(s);
    return *this;
  }
  TableCell& background(const QColor& c) {
    fill = c;
    return *this;
  }
  TableCell& keepWhole(bool on = true) {
    whole = on;
    return *this;
  }
};

enum class TableLines { None, Grid, Rows };

// At the top level of a document a table breaks across pages between rows,
// repeating its header row on each new page, and never leaves its header
// alone at the foot of a page. A row that fits on a page is never split; a
// row taller than a page begins where it is and continues on the next pages
// between its lines, under the repeated header.
struct Table {
  std::vector<TableColumn> columns;
  std::vector<TableCell> headerCells;  // empty: no header row
  std::vector<std::vector<TableCell>> rows;
  TextStyle bodyStyle;
  TextStyle headStyle = TextStyle{.bold = true};
  Insets cellPadding = Insets::all(4);
  TableLines lines = TableLines::None;
  QColor lineColor = QColor(0x99, 0x99, 0x99);
  double lineWidth = 0.5;
  QColor headerBackground;  // invalid: none
  bool repeatHeaderRow = true;
  CrossAlign verticalAlign = CrossAlign::Start;  // Start, Center or End within the row

  Table() = default;
  explicit Table(std::vector<TableColumn> cols) : columns(std::move(cols)) {}

  Table& header(std::vector<TableCell> cells) {
    headerCells = std::move(cells);
    return *this;
  }
  Table& row(std::vector<TableCell> cells) {
    rows.push_back(std::move(cells));
    return *this;
  }
  Table& style(TextStyle s) {
    bodyStyle = std::move(s);
    return *this;
  }
  Table& headerStyle(TextStyle s) {
    headStyle = std::move(s);
    return *this;
  }
  Table& padding(Insets p) {
    cellPadding = p;
    return *this;
  }
  Table& padding(double p) { return padding(Insets::all(p)); }
  Table& grid(const QColor& c, double width) {
    lines = TableLines::Grid;
    lineColor = c;
    lineWidth = width;
    return *this;
  }
  Table& rowLines(const QColor& c, double width) {
    lines = TableLines::Rows;
    lineColor = c;
    lineWidth = width;
    return *this;
  }
  Table& headerFill(const QColor& c) {
    headerBackground = c;
    return *this;
  }
  Table& repeatHeader(bool on) {
    repeatHeaderRow = on;
    return *this;
  }
  Table& cellVerticalAlign(CrossAlign a) {
    verticalAlign = a;
    return *this;
  }
};

// One child inside optional fill, border (drawn inside the box edge) and
// rounded corners, with padding. width() makes it narrower than the space it
// is given and places it there.
struct Box {
  Block child;
  QColor fillColor;    // invalid: none
  QColor borderColor;  // invalid: none
  double borderWidth = 0;
  double cornerRadius = 0;
  Insets pad;
  double fixedWidth = 0;  // 0: the full width given
  Align placement = Align::Left;

  Box() = default;
  explicit Box(Block c) : child(std::move(c)) {}

  Box& fill(const QColor& c) {
    fillColor = c;
    return *this;
  }
  Box& border(const QColor& c, double width = 0.5) {
    borderColor = c;
    borderWidth = width;
    return *this;
  }
  Box& radius(double r) {
    cornerRadius = r;
    return *this;
  }
  Box& padding(Insets p) {
    pad = p;
    return *this;
  }
  Box& padding(double p) { return padding(Insets::all(p)); }
  Box& width(double w, Align where = Align::Left) {
    fixedWidth = w;
    placement = where;
    return *this;
  }
};

// A horizontal line, plain or dashed, across the width or of a given length.
struct Rule {
  double lineWidth = 0.5;
  QColor lineColor = QColor(0x99, 0x99, 0x99);
  double dashLength = 0;  // 0: plain
  double gapLength = 0;
  double fixedLength = 0;  // 0: the full width
  Align alignment = Align::Center;
  double spaceAbove = 0;
  double spaceBelow = 0;

  Rule& thickness(double t) {
    lineWidth = t;
    return *this;
  }
  Rule& color(const QColor& c) {
    lineColor = c;
    return *this;
  }
  Rule& dashed(double dash = 3, double gap = 3) {
    dashLength = dash;
    gapLength = gap;
    return *this;
  }
  Rule& length(double l, Align where = Align::Center) {
    fixedLength = l;
    alignment = where;
    return *this;
  }
  Rule& margin(double above, double below) {
    spaceAbove = above;
    spaceBelow = below;
    return *this;
  }
};

// Spacing between blocks (a column's gap counts the same). Where the flow
// breaks into pages it costs nothing: it is dropped at the top of a page and
// cut at its foot, a block's own spacing below it never moves it on, and the
// spacing below one block and above the next counts once (the larger) when
// that keeps the next block on the page it fits.
struct Spacer {
  double height = 0;
  Spacer() = default;
  explicit Spacer(double h) : height(h) {}
};

// Moves its content to the next page as a whole when it does not fit on the
// rest of the current one (unless it is taller than a page). withNext() also
// keeps it on the page where the next block begins, so a heading is never left
// alone at the foot of a page above its table.
struct KeepTogether {
  Block child;
  bool keepWithNext = false;
  explicit KeepTogether(Block c) : child(std::move(c)) {}

  KeepTogether& withNext(bool on = true) {
    keepWithNext = on;
    return *this;
  }
};

// Starts a new page (on rolls: a new roll page). Only at the top level of a
// document or inside a top-level column; elsewhere it takes no room.
struct PageBreak {};

}  // namespace doc
