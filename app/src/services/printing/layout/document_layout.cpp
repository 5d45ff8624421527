/*
 * Measures a tree of blocks and lays it out as positioned text, rectangles and lines, in points.
 * Engine::flatten turns the document's top-level blocks into a vertical list of slices, taking
 * nested blocks' geometry from Engine::layout; paginate then stacks the slices on pages.
 * layoutDocument repeats the pagination while headers and footers ask for more room, then moves
 * flow and decorations to their place on the page. One Engine serves a whole document, so its
 * fonts and measured widths are shared by the passes. Coordinates stay relative to the enclosing
 * piece until a container moves them.
 */
#include "services/printing/layout/document_layout.h"

#include "services/printing/layout/block_node.h"
#include "services/printing/layout/document_fonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace doc {

namespace {

// Tolerance in points for comparing sums of fractional advances: without it a text given exactly
// its natural width could wrap because of rounding.
constexpr double kEps = 0.01;
const QString kEllipsis = QStringLiteral("…");

// Joins several lambdas into one visitor for std::visit, chosen by the type held. A variant
// alternative that no lambda accepts fails to compile, so a new kind of block or item has to be
// handled in each visit below.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

void translate(LaidItem& item, double dx, double dy) {
  std::visit(Overloaded{
                 [&](TextItem& t) { t.origin += QPointF(dx, dy); },
                 [&](RectItem& r) { r.rect.translate(dx, dy); },
                 [&](LineItem& l) {
                   l.from += QPointF(dx, dy);
                   l.to += QPointF(dx, dy);
                 },
             },
             item);
}

// Takes the items by value, so callers hand over a list they no longer need with std::move and the
// items are shifted in place instead of being copied.
void appendMoved(std::vector<LaidItem>& out, std::vector<LaidItem> in, double dx, double dy) {
  for (LaidItem& item : in) {
    translate(item, dx, dy);
    out.push_back(std::move(item));
  }
}

// Offset of something `size` wide inside `room`: 40 centred in 100 starts at 30. When the size
// exceeds the room, centre and right give a negative offset, so the excess sticks out on both
// sides or on the left.
double placeIn(Align a, double room, double size) {
  switch (a) {
    case Align::Left:
      return 0;
    case Align::Center:
      return (room - size) / 2;
    case Align::Right:
      return room - size;
  }
  return 0;
}

// --- fonts -----------------------------------------------------------------

struct FontInfo {
  // Its colour is that of the first style that asked for this font, since the lookup ignores
  // colour; whoever paints with it must set the colour of its own run.
  TextStyle style;
  QFont font;
  QFontMetricsF metrics;
  double ascent = 0;
  double descent = 0;
  double lineSpacing = 0;
};

// Measures against a 72-dpi device so one unit is one point, as in the PDF.
class Fonts {
public:
  Fonts() : device_(1, 1, QImage::Format_ARGB32) {
    device_.setDotsPerMeterX(2835);  // 72.0 dpi after Qt's rounding
    device_.setDotsPerMeterY(2835);
  }

  // Finds or creates the entry for a style. Colour is left out of the comparison, so a grey and a
  // black text of the same font share metrics and cached widths. Entries are never removed, which
  // keeps an index valid as long as the object lives.
  int indexOf(const TextStyle& s) {
    for (std::size_t i = 0; i < infos_.size(); ++i) {
      const TextStyle& o = infos_[i]->style;
      if (o.size == s.size && o.bold == s.bold && o.italic == s.italic && o.family == s.family) return int(i);
    }
    const QFont font = documentFont(s, 72);
    auto info = std::make_unique<FontInfo>(FontInfo{s, font, QFontMetricsF(font, &device_)});
    info->ascent = info->metrics.ascent();
    info->descent = info->metrics.descent();
    info->lineSpacing = info->metrics.lineSpacing();
    infos_.push_back(std::move(info));
    return int(infos_.size() - 1);
  }
  const FontInfo& info(int index) const { return *infos_[std::size_t(index)]; }

  double advance(int font, const QString& text) {
    // Widths are looked up by font index and exact text, so a repeated label is measured once.
    if (text.isEmpty()) return 0;
    const auto key = qMakePair(font, text);
    const auto it = widths_.constFind(key);
    if (it != widths_.constEnd()) return *it;
    const double w = infos_[std::size_t(font)]->metrics.horizontalAdvance(text);
    // Past 20000 entries new texts are measured on each call instead of stored: the result is the
    // same, and a long report cannot grow the cache without limit.
    if (widths_.size() < 20000) widths_.insert(key, w);
    return w;
  }

private:
  QImage device_;
  // Held by pointer so that a reference returned by info() survives the growth of the vector when
  // another style is added.
  std::vector<std::unique_ptr<FontInfo>> infos_;
  QHash<QPair<int, QString>, double> widths_;
};

// --- laid-out pieces ---------------------------------------------------------

struct Laid {
  double height = 0;
  double baseline = -1;  // first baseline from the top; < 0: none
  // Positions count from the top left corner of the piece itself; the container that holds it adds
  // its own offset.
  std::vector<LaidItem> items;
};

// What a table row draws around its cells. It is drawn for the height of the
// piece being placed, so a row that continues on the next page is closed and
// opened again on each page.
struct RowFrame {
  // One entry more than there are columns: column i runs from xs[i] to xs[i + 1].
  std::vector<double> xs;                             // column edges, from the content's left edge
  QColor background;                                  // invalid: none (the header row's fill)
  std::vector<std::pair<std::size_t, QColor>> fills;  // cell fills by column
  TableLines lines = TableLines::None;
  QColor lineColor;
  double lineWidth = 0;
  double innerEnd = 0;  // row y where the lines between columns stop
};

// The unit of pagination: a table row, a stretch of spacing or a whole block. paginate puts slices
// on pages in order and cuts one only when it is taller than a page.
struct Slice {
  bool pageBreak = false;
  double height = 0;
  std::vector<LaidItem> items;  // x from the content's left edge, y from the slice top
  bool discardable = false;     // spacing: dropped at the top of a page the flow broke into
  bool keepWithNext = false;    // a table header or a heading: never alone at the foot of a page
  bool isHeader = false;
  // -1 when the slice belongs to no group. With nested groups the outermost number remains.
  int group = -1;  // slices of one KeepTogether
  // Drawn again at the top of a page that begins with this row; null when the table has no header
  // or does not repeat it. The rows of a table share one copy.
  std::shared_ptr<const Slice> repeatHeader;
  // A table row: its frame, the cell padding kept at both ends of every piece,
  // and how much of the row lies on earlier pages.
  std::shared_ptr<const RowFrame> frame;
  double padTop = 0;
  double padBottom = 0;
  // Grows with each cut, so a continued piece still knows which part of the row it shows.
  double frameOffset = 0;
};

// Splits the frame into fills, which go under the contents, and lines, which go over them, so a
// cell's fill never hides its text and a line is not covered by a fill. Heights are those of the
// piece, not of the whole row. A line width of zero or less leaves just the fills.
void drawFrame(const RowFrame& f, double height, double offset, std::vector<LaidItem>& under,
               std::vector<LaidItem>& over) {
  const std::size_t n = f.xs.size() - 1;
  const double left = f.xs.front(), right = f.xs.back();
  if (f.background.isValid()) under.push_back(RectItem{QRectF(left, 0, right - left, height), f.background, {}, 0, 0});
  for (const auto& [i, color] : f.fills)
    under.push_back(RectItem{QRectF(f.xs[i], 0, f.xs[i + 1] - f.xs[i], height), color, {}, 0, 0});
  if (f.lineWidth <= 0) return;
  auto line = [&](double x1, double y1, double x2, double y2) {
    over.push_back(LineItem{QPointF(x1, y1), QPointF(x2, y2), f.lineWidth, f.lineColor, 0, 0});
  };
  if (f.lines == TableLines::Grid) {
    line(left, 0, right, 0);
    line(left, height, right, height);
    // innerEnd counts from the top of the whole row, so what lies on earlier pages is taken off
    // first. An infinite value is clamped to the height of the piece, and the lines between
    // columns then run all the way down.
    const double inner = std::clamp(f.innerEnd - offset, 0.0, height);
    for (std::size_t i = 0; i <= n; ++i) {
      // The two outer edges run the full height whatever the inner lines do, so the piece stays
      // closed at its sides.
      const double bottom = i == 0 || i == n ? height : inner;
      if (bottom > 0) line(f.xs[i], 0, f.xs[i], bottom);
    }
  } else if (f.lines == TableLines::Rows) {
    line(left, height, right, height);
  }
}

// A slice's frame, contents and lines, in painting order, moved down by dy.
void appendSlice(const Slice& s, double dy, std::vector<LaidItem>& out) {
  std::vector<LaidItem> under, over;
  if (s.frame) drawFrame(*s.frame, s.height, s.frameOffset, under, over);
  auto append = [&](const std::vector<LaidItem>& items) {
    // Works on copies because a slice can be placed more than once: a repeated header is appended
    // again on each page it opens.
    for (LaidItem item : items) {
      translate(item, 0, dy);
      out.push_back(std::move(item));
    }
  };
  append(under);
  append(s.items);
  append(over);
}

// --- pieces of a slice taller than a page ------------------------------------------

std::pair<double, double> verticalSpan(const LaidItem& item) {
  // A text counts from its ascent to its descent and a line includes half its width on each side,
  // so a cut goes through neither glyphs nor strokes.
  return std::visit(Overloaded{
                        [](const TextItem& t) { return std::pair(t.origin.y() - t.ascent, t.origin.y() + t.descent); },
                        [](const RectItem& r) { return std::pair(r.rect.top(), r.rect.bottom()); },
                        [](const LineItem& l) {
                          const double half = l.width / 2;
                          return std::pair(std::min(l.from.y(), l.to.y()) - half,
                                           std::max(l.from.y(), l.to.y()) + half);
                        },
                    },
                    item);
}

// The heights at which a slice can be cut without cutting through any of its
// items (text lines, boxes), lowest first; each leaves items on both sides
// and some height above (so a piece never comes back as tall as it was).
std::vector<double> cutPoints(const Slice& s) {
  // Sorts the items by their top and looks for places where the next one starts below everything
  // before it. With no padding, spans 0–10, 12–22, 12–30 and 32–40 give cuts at 10 and 30: 22 is
  // refused because the third item still crosses it. A filled or bordered box covers its contents
  // from top to bottom, so nothing inside it can be cut.
  std::vector<std::pair<double, double>> spans;
  spans.reserve(s.items.size());
  for (const LaidItem& item : s.items) spans.push_back(verticalSpan(item));
  std::sort(spans.begin(), spans.end());
  std::vector<double> cuts;
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const double bottom = k > 0 ? spans[k - 1].second : 0;
    // The cut has to lie below the top padding; at or above it the tail would be no shorter than
    // the slice, and placing it across pages would not advance.
    if (k > 0 && spans[k].first >= bottom - kEps && bottom > s.padTop + kEps && (cuts.empty() || cuts.back() < bottom))
      cuts.push_back(bottom);
    if (k > 0) spans[k].second = std::max(spans[k].second, spans[k - 1].second);  // running bottom
  }
  return cuts;
}

// The part above `cut` (with the row's bottom padding) and the rest, moved up
// to start below the row's top padding.
std::pair<Slice, Slice> splitAt(const Slice& s, double cut) {
  // Both parts start as copies, so they keep the frame, the repeated header and the padding. With
  // a height of 100, paddings of 5 and a cut at 45, the shift is 40: the head is 50 high, the tail
  // 60, and the tail's first content starts at 5 again.
  Slice head = s, tail = s;
  head.items.clear();
  tail.items.clear();
  const double shift = cut - s.padTop;
  for (const LaidItem& item : s.items) {
    // The bottom of an item decides its side. The cut should come from cutPoints: at another
    // height an item crossing it would go to the tail and be moved up into the padding.
    if (verticalSpan(item).second <= cut + kEps) {
      head.items.push_back(item);
    } else {
      LaidItem moved = item;
      translate(moved, 0, -shift);
      tail.items.push_back(std::move(moved));
    }
  }
  head.height = cut + s.padBottom;
  tail.height = s.height - shift;
  tail.frameOffset = s.frameOffset + shift;
  return {std::move(head), std::move(tail)};
}

// --- text ----------------------------------------------------------------------

struct Piece {
  int font = 0;  // index in Fonts
  QColor color;
  QString text;
};

// The unit of wrapping: what may not be separated, followed by its blanks. The body has several
// pieces when the style changes inside a word, and is empty for blanks that open a paragraph.
struct Word {
  std::vector<Piece> body;
  std::vector<Piece> spaces;
  double bodyWidth = 0;
  double spaceWidth = 0;
};

struct Paragraph {
  std::vector<Word> words;
  int font = 0;  // for an empty line
  QColor color;
};

struct Segment {
  int font = 0;
  QColor color;
  QString text;
  double width = 0;
};

struct Line {
  // Runs of one font and colour, painted one after another from the left.
  std::vector<Segment> segments;
  int font = 0;  // style of an empty line
  double width = 0;
};

// Lines break after blanks; a no-break space (U+00A0) keeps its words together.
bool isSpace(QChar c) { return c == u' ' || c == u'\t'; }

class Engine {
public:
  Laid layout(const Block& block, double width, double forcedHeight = -1);
  double intrinsic(const Block& block);
  void flatten(const Block& block, double x, double width, std::vector<Slice>& out);
  double lineSpacingOf(const TextStyle& s) { return fonts_.info(fonts_.indexOf(s)).lineSpacing; }

private:
  Laid layoutText(const Text& t, double width);
  Laid layoutRow(const Row& r, double width, double forcedHeight);
  Laid layoutColumn(const Column& c, double width);
  Laid layoutBox(const Box& b, double width, double forcedHeight);
  Laid layoutRule(const Rule& r, double width);
  std::vector<Slice> tableSlices(const Table& t, double x, double width);
  Text fitInCell(Text t, double width);
  double columnChildWidth(const Column& c, const Block& child, double width);

  std::vector<Paragraph> paragraphs(const Text& t);
  std::vector<Line> wrap(const Paragraph& p, double width);
  Line singleLine(const Paragraph& p);
  void finish(Line& line);
  void elide(Line& line, double width);
  std::vector<Line> textLines(const Text& t, double width);

  Fonts fonts_;
  int nextGroup_ = 0;
};

// Splits the runs into paragraphs at newlines and into words at blanks. A run does not start a
// paragraph by itself, so a bold label and the plain value after it stay on the same line.
std::vector<Paragraph> Engine::paragraphs(const Text& t) {
  std::vector<Paragraph> paras;
  auto newPara = [&](int font, const QColor& color) {
    Paragraph p;
    p.font = font;
    p.color = color;
    paras.push_back(std::move(p));
  };
  for (const TextRun& run : t.runs) {
    const int font = fonts_.indexOf(run.style);
    if (paras.empty()) newPara(font, run.style.color);
    // The split keeps empty parts, so "a\n\nb" gives three paragraphs and the empty one in the
    // middle still takes a line.
    const QStringList parts = run.text.split(u'\n');
    for (qsizetype j = 0; j < parts.size(); ++j) {
      if (j > 0) newPara(font, run.style.color);
      const QString& s = parts[j];
      qsizetype i = 0;
      while (i < s.size()) {
        const bool space = isSpace(s[i]);
        qsizetype k = i;
        while (k < s.size() && isSpace(s[k]) == space) ++k;
        Piece piece{font, run.style.color, s.mid(i, k - i)};
        std::vector<Word>& words = paras.back().words;
        if (space) {
          // Blanks at the start of a paragraph have no word to follow, so they get one with an
          // empty body and the indent is kept.
          if (words.empty()) words.emplace_back();
          words.back().spaces.push_back(std::move(piece));
        } else {
          // Text that follows without a blank joins the last word even when it comes from another
          // run, so a change of style in the middle of a word offers no place to break.
          if (words.empty() || !words.back().spaces.empty()) words.emplace_back();
          words.back().body.push_back(std::move(piece));
        }
        i = k;
      }
    }
  }
  // Widths are summed piece by piece and serve to choose the breaks; the final width of a line is
  // measured again in finish().
  for (Paragraph& p : paras)
    for (Word& w : p.words) {
      for (const Piece& piece : w.body) w.bodyWidth += fonts_.advance(piece.font, piece.text);
      for (const Piece& piece : w.spaces) w.spaceWidth += fonts_.advance(piece.font, piece.text);
    }
  return paras;
}

void appendPiece(Line& line, const Piece& piece) {
  if (piece.text.isEmpty()) return;
  // Merges neighbours of the same font and colour, so that finish() measures them as one text with
  // the kerning between words included.
  if (!line.segments.empty() && line.segments.back().font == piece.font && line.segments.back().color == piece.color) {
    line.segments.back().text += piece.text;
  } else {
    line.segments.push_back({piece.font, piece.color, piece.text, 0});
  }
}

// Trailing blanks do not count (alignment), and each segment is measured whole,
// the way it is painted.
void Engine::finish(Line& line) {
  // Strips blanks backwards through the segments, dropping those left empty. A line of nothing but
  // blanks thus ends with no segments and width 0. Running it again on a finished line changes
  // nothing, which elide() relies on.
  while (!line.segments.empty()) {
    QString& s = line.segments.back().text;
    qsizetype n = s.size();
    while (n > 0 && isSpace(s[n - 1])) --n;
    s.truncate(n);
    if (!s.isEmpty()) break;
    line.segments.pop_back();
  }
  line.width = 0;
  for (Segment& seg : line.segments) {
    seg.width = fonts_.advance(seg.font, seg.text);
    line.width += seg.width;
  }
}

Line Engine::singleLine(const Paragraph& p) {
  Line line;
  line.font = p.font;
  for (const Word& w : p.words) {
    for (const Piece& piece : w.body) appendPiece(line, piece);
    for (const Piece& piece : w.spaces) appendPiece(line, piece);
  }
  finish(line);
  return line;
}

// Fills lines greedily. A word is tested without the blanks after it: in a width of 100, words of
// 40 and 55 with a blank of 5 between them use exactly 100 and share the line, even if the second
// has a blank too. That last blank hangs over the edge and finish() removes it.
std::vector<Line> Engine::wrap(const Paragraph& p, double width) {
  std::vector<Line> lines;
  Line cur;
  cur.font = p.font;
  double used = 0;  // including the blanks after the last word
  auto flush = [&] {
    finish(cur);
    lines.push_back(std::move(cur));
    // The line has been moved from, so it is built anew, and it takes the paragraph's font again
    // because an empty line is measured with it.
    cur = Line();
    cur.font = p.font;
    used = 0;
  };
  for (const Word& w : p.words) {
    // An empty line is never flushed here, so a word that is too wide starts on a line of its own
    // instead of leaving blank ones behind.
    if (!cur.segments.empty() && used + w.bodyWidth > width + kEps) flush();
    if (cur.segments.empty() && w.bodyWidth > width + kEps && !w.body.empty()) {
      // A word wider than the line: break it between characters.
      for (const Piece& piece : w.body) {
        // Breaking at grapheme boundaries keeps a combining accent with its letter.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece.text);
        qsizetype start = 0;
        while (start < piece.text.size()) {
          finder.setPosition(start);
          qsizetype end = finder.toNextBoundary();
          if (end < 0) end = piece.text.size();
          const QString cluster = piece.text.mid(start, end - start);
          const double cw = fonts_.advance(piece.font, cluster);
          // The first cluster of a line is accepted whatever its width, so the loop advances even
          // when the width is zero.
          if (!cur.segments.empty() && used + cw > width + kEps) flush();
          appendPiece(cur, Piece{piece.font, piece.color, cluster});
          used += cw;
          start = end;
        }
      }
    } else {
      for (const Piece& piece : w.body) appendPiece(cur, piece);
      used += w.bodyWidth;
    }
    for (const Piece& piece : w.spaces) appendPiece(cur, piece);
    used += w.spaceWidth;
  }
  // A paragraph without words still yields one empty line, which gives a blank line its height.
  if (!cur.segments.empty() || lines.empty()) flush();
  return lines;
}

// Drops characters from the end until the text and an ellipsis fit together. It adds the ellipsis
// even to a line that already fits, because textLines also calls it to show that later lines were
// left out. When nothing fits, the ellipsis stands alone, even if it is wider than the line.
void Engine::elide(Line& line, double width) {
  auto ellipsisFont = [&] { return line.segments.empty() ? line.font : line.segments.back().font; };
  for (;;) {
    // Finishing on each round measures what is left and removes blanks before the ellipsis, so a
    // cut after "Total " reads "Total…".
    finish(line);
    const double ew = fonts_.advance(ellipsisFont(), kEllipsis);
    if (line.width + ew <= width + kEps || line.segments.empty()) break;
    QString& s = line.segments.back().text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    finder.setPosition(s.size());
    const qsizetype prev = finder.toPreviousBoundary();
    s.truncate(prev < 0 ? 0 : prev);
    if (s.isEmpty()) line.segments.pop_back();
  }
  if (line.segments.empty()) {
    // The invalid colour marks an ellipsis with no text beside it; textLines fills it in before
    // the lines are used.
    line.segments.push_back({line.font, QColor(), kEllipsis, 0});
  } else {
    line.segments.back().text += kEllipsis;
  }
  finish(line);
}

std::vector<Line> Engine::textLines(const Text& t, double width) {
  std::vector<Line> lines;
  const std::vector<Paragraph> paras = paragraphs(t);
  for (const Paragraph& p : paras) {
    if (t.whole) {
      // One line; wrapped only when even the whole width given cannot hold it.
      Line l = singleLine(p);
      if (l.width <= width + kEps)
        lines.push_back(std::move(l));
      else
        for (Line& w : wrap(p, width)) lines.push_back(std::move(w));
    } else if (t.wrapping) {
      for (Line& l : wrap(p, width)) lines.push_back(std::move(l));
    } else {
      Line l = singleLine(p);
      if (l.width > width + kEps) elide(l, width);
      lines.push_back(std::move(l));
    }
  }
  // The limit counts the lines of the whole text, not those of one paragraph; zero means no limit.
  // A whole text ignores it, so an amount is not shortened.
  if (!t.whole && t.maxLineCount > 0 && int(lines.size()) > t.maxLineCount) {
    lines.resize(std::size_t(t.maxLineCount));
    elide(lines.back(), width);
  }
  // An ellipsis segment on an empty line takes the paragraph colour.
  for (Line& l : lines)
    for (Segment& s : l.segments)
      if (!s.color.isValid()) s.color = fonts_.info(s.font).style.color;
  return lines;
}

Laid Engine::layoutText(const Text& t, double width) {
  Laid out;
  // A text without runs has no height and no baseline, while a run holding an empty string still
  // takes one line.
  if (t.runs.empty()) return out;
  const std::vector<Line> lines = textLines(t, width);
  double y = 0;
  for (const Line& line : lines) {
    double ascent = 0, descent = 0, spacing = 0;
    // An empty line has no segment to measure, so its height comes from the font of its paragraph.
    if (line.segments.empty()) {
      const FontInfo& f = fonts_.info(line.font);
      ascent = f.ascent;
      descent = f.descent;
      spacing = f.lineSpacing;
    }
    // Segments of different sizes share one baseline, and the largest ascent and descent among
    // them set the room. A 16-point word beside an 8-point one therefore gives the line the height
    // of the former.
    for (const Segment& s : line.segments) {
      const FontInfo& f = fonts_.info(s.font);
      ascent = std::max(ascent, f.ascent);
      descent = std::max(descent, f.descent);
      spacing = std::max(spacing, f.lineSpacing);
    }
    // Keeps the boxes of two consecutive lines from overlapping even in a font with tight spacing;
    // cutPoints needs that to find a cut between them.
    spacing = std::max(spacing, ascent + descent);
    const double baseline = y + ascent;
    // The first line gives the baseline by which a row aligns this text with its neighbours.
    if (out.baseline < 0) out.baseline = baseline;
    double x = placeIn(t.alignment, width, line.width);
    for (const Segment& s : line.segments) {
      const FontInfo& f = fonts_.info(s.font);
      TextItem item;
      item.origin = QPointF(x, baseline);
      item.width = s.width;
      item.ascent = f.ascent;
      item.descent = f.descent;
      item.text = s.text;
      item.style = f.style;
      // Replaces the colour that came with the shared font entry by that of this segment.
      item.style.color = s.color;
      out.items.push_back(std::move(item));
      x += s.width;
    }
    y += spacing;
  }
  out.height = y;
  return out;
}

// --- row, column, box, rule ----------------------------------------------------

const Text* wholeText(const Block& block) {
  // Returns the text when the block itself is one marked whole, otherwise null. It does not look
  // inside boxes or columns, so a whole text nested there is laid out like other content.
  const Text* t = std::get_if<Text>(&block.node().value);
  return t && t->whole ? t : nullptr;
}

// Shares out the width, lays the children out, aligns them vertically, and finally adds the whole
// texts that did not fit on lines of their own below. A forced height is a minimum: taller
// children still make the row grow.
Laid Engine::layoutRow(const Row& r, double width, double forcedHeight) {
  Laid out;
  const std::size_t n = r.items.size();
  if (n == 0) {
    out.height = std::max(0.0, forcedHeight);
    return out;
  }
  // The gaps come off first, and a child moved below keeps its gap, so its neighbours are spaced
  // as before.
  const double avail = std::max(0.0, width - r.gap * double(n - 1));
  std::vector<double> widths(n, 0);
  std::vector<double> natural(n, -1);  // intrinsic widths, measured once
  auto naturalOf = [&](std::size_t i) {
    if (natural[i] < 0) natural[i] = intrinsic(r.items[i].block);
    return natural[i];
  };
  // A whole text its share cannot hold goes on its own line under the row.
  std::vector<bool> below(n, false);
  // Fixed children take their width, intrinsic ones then take theirs from what is left in order,
  // and flex children divide the rest by weight. In a row of 200 with gaps of 10, a fixed 50, an
  // intrinsic 40 and one flex child leave the last 180 - 50 - 40 = 90. It runs a second time when
  // intrinsic texts move below.
  auto share = [&] {
    double fixedSum = 0, weights = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const RowItem& it = r.items[i];
      if (it.sizing == Sizing::Fixed) {
        widths[i] = std::max(0.0, it.value);
        fixedSum += widths[i];
      } else if (it.sizing == Sizing::Flex) {
        weights += std::max(0.0, it.value);
      }
    }
    // Fixed widths are not reduced when they exceed the row; the other children are then left with
    // nothing.
    double left = std::max(0.0, avail - fixedSum);
    for (std::size_t i = 0; i < n; ++i) {
      if (r.items[i].sizing != Sizing::Intrinsic) continue;
      widths[i] = below[i] ? 0 : std::min(naturalOf(i), left);
      left -= widths[i];
    }
    for (std::size_t i = 0; i < n; ++i)
      if (r.items[i].sizing == Sizing::Flex)
        widths[i] = weights > 0 ? left * std::max(0.0, r.items[i].value) / weights : 0;
  };
  share();
  // An intrinsic one gives its room back to the flex children.
  bool again = false;
  // Intrinsic children are judged first because moving one frees room that may let a flex child
  // fit. The fixed and flex ones are tested after that room has been shared out, and keep their
  // width even when their text moves, so the columns stay in place.
  for (std::size_t i = 0; i < n; ++i)
    if (r.items[i].sizing == Sizing::Intrinsic && wholeText(r.items[i].block) && naturalOf(i) > widths[i] + kEps)
      below[i] = again = true;
  if (again) share();
  for (std::size_t i = 0; i < n; ++i)
    if (r.items[i].sizing != Sizing::Intrinsic && wholeText(r.items[i].block) && naturalOf(i) > widths[i] + kEps)
      below[i] = true;

  std::vector<Laid> laid(n);
  double rowHeight = std::max(0.0, forcedHeight);
  double maxAbove = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // A moved child keeps an empty layout, with height 0 and no baseline, so the alignment below
    // passes over it without effect.
    if (below[i]) continue;
    laid[i] = layout(r.items[i].block, widths[i]);
    if (laid[i].baseline >= 0) maxAbove = std::max(maxAbove, laid[i].baseline);
  }
  std::vector<double> tops(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    // Lowers each child until its baseline meets the deepest one: baselines at 12 and 8 put the
    // second child 4 lower. The row's height has to include that shift.
    if (r.cross == CrossAlign::Baseline && laid[i].baseline >= 0) tops[i] = maxAbove - laid[i].baseline;
    rowHeight = std::max(rowHeight, tops[i] + laid[i].height);
  }
  // The common height is known only after measuring the children once, so stretching lays them out
  // again with it. Boxes and rows use the forced height, also through a KeepTogether; other blocks
  // stay as they were.
  if (r.cross == CrossAlign::Stretch)
    for (std::size_t i = 0; i < n; ++i)
      if (!below[i]) laid[i] = layout(r.items[i].block, widths[i], rowHeight);

  double x = 0;
  // Right edge for a text moved below: that of its own column for fixed and flex children, that of
  // the row for intrinsic ones.
  std::vector<double> rights(n, width);
  for (std::size_t i = 0; i < n; ++i) {
    double top = tops[i];
    if (r.cross == CrossAlign::Center) top = (rowHeight - laid[i].height) / 2;
    if (r.cross == CrossAlign::End) top = rowHeight - laid[i].height;
    // The row takes the baseline of its first child that has one, so a row nested in another can
    // be aligned too.
    if (out.baseline < 0 && laid[i].baseline >= 0) out.baseline = top + laid[i].baseline;
    appendMoved(out.items, std::move(laid[i].items), x, top);
    if (r.items[i].sizing != Sizing::Intrinsic) rights[i] = x + widths[i];
    x += widths[i] + r.gap;
  }
  double y = rowHeight;
  for (std::size_t i = 0; i < n; ++i) {
    if (!below[i]) continue;
    Text moved = *wholeText(r.items[i].block);
    moved.alignment = Align::Right;
    // The text may reach left under its neighbours but ends at the edge of its column: an amount
    // 90 wide in a column ending at 120 occupies 30 to 120. If even that is too narrow it gets the
    // full row, where layoutText can still wrap it.
    const double room = naturalOf(i) <= rights[i] + kEps ? rights[i] : width;
    Laid l = layoutText(moved, room);
    appendMoved(out.items, std::move(l.items), 0, y);
    y += l.height;
  }
  out.height = y;
  return out;
}

// Stretch and Baseline give a child the whole width. The other alignments shrink it to its natural
// width, capped by the column, so that crossOffset has room in which to move it.
double Engine::columnChildWidth(const Column& c, const Block& child, double width) {
  return c.cross == CrossAlign::Stretch || c.cross == CrossAlign::Baseline ? width : std::min(intrinsic(child), width);
}

double crossOffset(CrossAlign a, double room, double size) {
  if (a == CrossAlign::Center) return (room - size) / 2;
  if (a == CrossAlign::End) return room - size;
  return 0;
}

Laid Engine::layoutColumn(const Column& c, double width) {
  Laid out;
  double y = 0;
  bool first = true;
  for (const Block& child : c.children) {
    // A page break inside a column that is laid out as one piece has no effect and takes no gap;
    // just flatten acts on it.
    if (std::holds_alternative<PageBreak>(child.node().value)) continue;
    if (!first) y += c.gap;
    first = false;
    const double w = columnChildWidth(c, child, width);
    Laid l = layout(child, w);
    // The first child with a baseline gives the column its own, so a leading spacer does not hide
    // it.
    if (out.baseline < 0 && l.baseline >= 0) out.baseline = y + l.baseline;
    appendMoved(out.items, std::move(l.items), crossOffset(c.cross, width, w), y);
    y += l.height;
  }
  out.height = y;
  return out;
}

// Border and padding lie inside the outer width: a box of 100 with a border of 2 and paddings of 5
// leaves its child 100 - 4 - 10 = 86.
Laid Engine::layoutBox(const Box& b, double width, double forcedHeight) {
  Laid out;
  const double outerW = b.fixedWidth > 0 ? std::min(b.fixedWidth, width) : width;
  const double x0 = placeIn(b.placement, width, outerW);
  // Without a valid colour the border takes no room either, so its width alone does not move the
  // contents.
  const double bw = b.borderColor.isValid() ? std::max(0.0, b.borderWidth) : 0;
  const double innerW = std::max(0.0, outerW - 2 * bw - b.pad.horizontal());
  Laid child = layout(b.child, innerW);
  // A forced height makes the box taller but leaves its contents at the top.
  const double h = std::max(child.height + b.pad.vertical() + 2 * bw, forcedHeight);
  if (b.fillColor.isValid() || bw > 0) {
    RectItem rect;
    // A stroke is centred on its rectangle, so the rectangle is inset by half the border: with a
    // width of 2, a box of 100 is drawn from 1 to 99 and the stroke covers 0 to 100.
    rect.rect = QRectF(x0 + bw / 2, bw / 2, outerW - bw, h - bw);
    rect.fill = b.fillColor;
    rect.stroke = bw > 0 ? b.borderColor : QColor();
    rect.strokeWidth = bw;
    rect.radius = std::max(0.0, b.cornerRadius);
    // Added before the child's items, since later items are painted over earlier ones and the fill
    // must not cover the contents.
    out.items.push_back(rect);
  }
  const double cx = x0 + bw + b.pad.left;
  const double cy = bw + b.pad.top;
  if (child.baseline >= 0) out.baseline = cy + child.baseline;
  appendMoved(out.items, std::move(child.items), cx, cy);
  out.height = h;
  return out;
}

Laid Engine::layoutRule(const Rule& r, double width) {
  Laid out;
  const double lw = std::max(0.0, r.lineWidth);
  const double len = r.fixedLength > 0 ? std::min(r.fixedLength, width) : width;
  const double x0 = placeIn(r.alignment, width, len);
  // The line runs through the middle of its thickness: with 4 above, a width of 1 and 4 below, it
  // lies at 4.5 and the rule is 9 high. Without a width or a length nothing is drawn, but the
  // spacing remains.
  const double y = r.spaceAbove + lw / 2;
  if (lw > 0 && len > 0) {
    LineItem line;
    line.from = QPointF(x0, y);
    line.to = QPointF(x0 + len, y);
    line.width = lw;
    line.color = r.lineColor;
    line.dash = r.dashLength > 0 ? r.dashLength : 0;
    // The gap counts only when there is a dash length.
    line.gap = r.dashLength > 0 ? std::max(0.0, r.gapLength) : 0;
    out.items.push_back(line);
  }
  out.height = r.spaceAbove + lw + r.spaceBelow;
  return out;
}

// --- table ----------------------------------------------------------------------

// How far an amount that its grid cell cannot hold is lowered before it wraps.
constexpr double kLowestCellScale = 0.7;

// A whole text (an amount) that a grid cell cannot hold at its size: lowered
// just enough to fit, down to kLowestCellScale of its size; wider still, it
// also wraps after the comma of a digit group ("₡999,999," / "999,999.99"),
// so it is read in the cell and never under the grid lines of another.
Text Engine::fitInCell(Text t, double width) {
  // Measured without a width limit; a text that fits, or has no width at all, is returned as it
  // came.
  const double natural = intrinsic(Block(t));
  if (natural <= width + kEps || natural <= 0) return t;
  std::vector<double> sizes;
  for (const TextRun& r : t.runs) sizes.push_back(r.style.size);
  auto scaleTo = [&](double scale) {
    // Sizes are rounded down to a twentieth of a point, always from the original ones so that the
    // steps do not add up: 9 at a scale of 0.77 is 6.93 and becomes 6.9. Runs of different sizes
    // keep their proportion apart from that rounding.
    for (std::size_t k = 0; k < t.runs.size(); ++k) t.runs[k].style.size = std::floor(sizes[k] * scale * 20) / 20;
  };
  // Glyph advances do not scale exactly with the size: a few small steps down.
  double scale = std::max(kLowestCellScale, width / natural);
  scaleTo(scale);
  // Ends because each step takes 0.01 off the scale until it reaches the limit, whether or not the
  // text fits by then.
  while (intrinsic(Block(t)) > width + kEps && scale > kLowestCellScale) {
    scale = std::max(kLowestCellScale, scale - 0.01);
    scaleTo(scale);
  }
  if (intrinsic(Block(t)) <= width + kEps) return t;
  // Clearing the flag lets textLines wrap the text by its ordinary rules, and tells tableSlices
  // not to look for the baseline of a single line.
  t.whole = false;  // a group wider than the cell itself breaks between characters
  // Breaks after commas are worked out for a single run; a text of several styles is left to
  // ordinary wrapping.
  if (t.runs.size() != 1) return t;
  const int font = fonts_.indexOf(t.runs[0].style);
  const QString& text = t.runs[0].text;
  QString wrapped, line;
  qsizetype from = 0;
  while (from < text.size()) {
    // Each group keeps its comma: "1,234,567.89" is read as "1,", "234," and "567.89", and the
    // last group runs to the end of the text.
    qsizetype to = text.indexOf(u',', from);
    to = to < 0 ? text.size() : to + 1;
    const QString group = text.mid(from, to - from);
    if (!line.isEmpty() && fonts_.advance(font, line + group) > width + kEps) {
      // The newline becomes a paragraph break when the text is laid out, which fixes the line at
      // this group.
      wrapped += line + u'\n';
      line.clear();
    }
    line += group;
    from = to;
  }
  t.runs[0].text = wrapped + line;
  return t;
}

// Fixes the column edges for the whole table, then builds one slice per row, the header first.
// Widths do not depend on the contents of the cells, so rows can be measured one by one and still
// line up across pages.
std::vector<Slice> Engine::tableSlices(const Table& t, double x, double width) {
  std::vector<TableColumn> cols = t.columns;
  // With no columns declared, the longest row decides how many there are and they share the width
  // equally.
  if (cols.empty()) {
    std::size_t n = t.headerCells.size();
    for (const auto& row : t.rows) n = std::max(n, row.size());
    cols.assign(n, TableColumn::weighted(1));
  }
  const std::size_t n = cols.size();
  std::vector<Slice> slices;
  if (n == 0) return slices;

  double fixedSum = 0, weights = 0;
  for (const TableColumn& c : cols) {
    if (c.width > 0)
      fixedSum += c.width;
    else
      weights += std::max(0.0, c.weight);
  }
  const double rest = std::max(0.0, width - fixedSum);
  // The edges include x, so the items of a slice are already placed within the content area. With
  // a width of 300, a fixed column of 100 and weights of 1 and 3, the edges lie 0, 100, 150 and
  // 300 from x.
  std::vector<double> xs(n + 1, x);
  for (std::size_t i = 0; i < n; ++i) {
    const double w =
        cols[i].width > 0 ? cols[i].width : (weights > 0 ? rest * std::max(0.0, cols[i].weight) / weights : 0);
    xs[i + 1] = xs[i] + w;
  }
  const Insets& pad = t.cellPadding;

  // Measures the cells of one row first and positions them afterwards, because vertical alignment
  // needs the height of the tallest.
  auto rowSlice = [&](const std::vector<TableCell>& cells, bool header) {
    const TextStyle& style = header ? t.headStyle : t.bodyStyle;
    std::vector<Laid> laid(n);
    std::vector<std::size_t> below;  // whole cells their column cannot hold
    std::vector<double> lift(n, 0);  // a lowered amount moved down onto the row's baseline
    double contentH = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // A row shorter than the table is filled up with empty cells, and cells beyond the last
      // column are not drawn.
      const TableCell cell = i < cells.size() ? cells[i] : TableCell();
      const double innerW = std::max(0.0, xs[i + 1] - xs[i] - pad.horizontal());
      // A cell's own block comes first; otherwise its text is used, where its own style and
      // alignment win over those of the row and the column.
      const Block block = cell.block ? *cell.block
                                     : Block(Text(cell.text, cell.style.value_or(style))
                                                 .align(cell.align.value_or(cols[i].align))
                                                 .keepWhole(cell.whole));
      const Text* whole = wholeText(block);
      if (whole && intrinsic(block) > innerW + kEps) {
        if (t.lines != TableLines::Grid) {
          below.push_back(i);
          continue;
        }
        // Between grid lines an amount stays in its own cell; lowered on one
        // line, it keeps the baseline it had at its own size.
        const Text fitted = fitInCell(*whole, innerW);
        laid[i] = layout(Block(fitted), innerW);
        if (fitted.whole && laid[i].baseline >= 0 && !whole->runs.empty())
          lift[i] = std::max(0.0, fonts_.info(fonts_.indexOf(whole->runs.front().style)).ascent - laid[i].baseline);
        contentH = std::max(contentH, lift[i] + laid[i].height);
        continue;
      }
      laid[i] = layout(block, innerW);
      contentH = std::max(contentH, laid[i].height);
    }
    // A row whose cells are empty or have all moved below still gets the height of one line.
    if (contentH <= 0) contentH = lineSpacingOf(style);

    auto frame = std::make_shared<RowFrame>();
    frame->xs = xs;
    if (header) frame->background = t.headerBackground;
    for (std::size_t i = 0; i < n && i < cells.size(); ++i)
      if (cells[i].fill.isValid()) frame->fills.emplace_back(i, cells[i].fill);
    frame->lines = t.lines;
    frame->lineColor = t.lineColor;
    frame->lineWidth = t.lineWidth;

    Slice s;
    s.padTop = pad.top;
    s.padBottom = pad.bottom;
    for (std::size_t i = 0; i < n; ++i) {
      // The lift is part of the cell's height when it is centred or put at the end, so a lowered
      // amount stays inside the content height.
      double dy = pad.top + lift[i];
      if (t.verticalAlign == CrossAlign::Center) dy += (contentH - lift[i] - laid[i].height) / 2;
      if (t.verticalAlign == CrossAlign::End) dy += contentH - lift[i] - laid[i].height;
      appendMoved(s.items, std::move(laid[i].items), xs[i] + pad.left, dy);
    }
    // Moved cells sit under the cells, one a line, across the columns.
    double y = pad.top + contentH + (below.empty() ? 0 : pad.bottom);
    frame->innerEnd = below.empty() ? std::numeric_limits<double>::infinity() : y;
    const double left = xs[0] + pad.left;
    for (std::size_t i : below) {
      const TableCell& cell = cells[i];
      Text moved = cell.block ? *wholeText(*cell.block) : Text(cell.text, cell.style.value_or(style)).keepWhole();
      moved.alignment = Align::Right;
      const double right = xs[i + 1] - pad.right;
      // Ends at the right edge of its column if the room from the table's left edge is enough,
      // otherwise at that of the last column, in the same way as layoutRow.
      const double room = intrinsic(Block(moved)) <= right - left + kEps ? right - left : xs[n] - pad.right - left;
      Laid l = layoutText(moved, room);
      appendMoved(s.items, std::move(l.items), left, y);
      y += l.height;
    }
    s.height = y + pad.bottom;
    s.frame = std::move(frame);
    return s;
  };

  std::shared_ptr<const Slice> header;
  if (!t.headerCells.empty()) {
    Slice h = rowSlice(t.headerCells, true);
    h.isHeader = true;
    // A table without rows has nothing to keep its header with, so the header must not tie itself
    // to the block after the table.
    h.keepWithNext = !t.rows.empty();
    // A separate shared copy, because the slice itself moves into the flow while the rows go on
    // referring to the header.
    header = std::make_shared<const Slice>(h);
    slices.push_back(std::move(h));
  }
  for (const auto& row : t.rows) {
    Slice s = rowSlice(row, false);
    if (t.repeatHeaderRow) s.repeatHeader = header;
    slices.push_back(std::move(s));
  }
  return slices;
}

// --- dispatch --------------------------------------------------------------------

Laid Engine::layout(const Block& block, double width, double forcedHeight) {
  // Callers subtract gaps, paddings and borders, so the width may arrive negative; from here on it
  // is at least zero.
  width = std::max(0.0, width);
  return std::visit(Overloaded{
                        [&](const Spacer& s) {
                          return Laid{std::max(0.0, s.height), -1, {}};
                        },
                        [&](const Text& t) { return layoutText(t, width); },
                        [&](const Row& r) { return layoutRow(r, width, forcedHeight); },
                        [&](const Column& c) { return layoutColumn(c, width); },
                        [&](const Table& t) {
                          // Inside a row, a box or a decoration a table becomes a single piece:
                          // its rows are stacked with their frames, and the marks for repeating or
                          // keeping rows have no effect.
                          Laid out;
                          for (const Slice& s : tableSlices(t, 0, width)) {
                            appendSlice(s, out.height, out.items);
                            out.height += s.height;
                          }
                          return out;
                        },
                        [&](const Box& b) { return layoutBox(b, width, forcedHeight); },
                        [&](const Rule& r) { return layoutRule(r, width); },
                        [&](const KeepTogether& k) { return layout(k.child, width, forcedHeight); },
                        [&](const PageBreak&) { return Laid{}; },
                    },
                    block.node().value);
}

// The width a block would take if nothing had to wrap. It must add the same gaps, paddings and
// borders that the layout functions subtract, or a block given its natural width would wrap or be
// moved below.
double Engine::intrinsic(const Block& block) {
  return std::visit(Overloaded{
                        [&](const Spacer&) { return 0.0; },
                        [&](const Text& t) {
                          double w = 0;
                          for (const Paragraph& p : paragraphs(t)) {
                            // Wrapping adds up words measured one by one, which
                            // kerning can make a little wider than the whole
                            // line: the larger keeps a label given its natural
                            // width on one line.
                            double words = 0;
                            for (const Word& word : p.words) words += word.bodyWidth + word.spaceWidth;
                            // The blanks after the last word are left out, since they do not count
                            // in a finished line either.
                            if (!p.words.empty()) words -= p.words.back().spaceWidth;
                            w = std::max({w, singleLine(p).width, words});
                          }
                          return w;
                        },
                        [&](const Row& r) {
                          // Flex children count with their natural width, not their weight,
                          // because there is no rest to divide yet.
                          double w = r.items.empty() ? 0 : r.gap * double(r.items.size() - 1);
                          for (const RowItem& it : r.items)
                            w += it.sizing == Sizing::Fixed ? it.value : intrinsic(it.block);
                          return w;
                        },
                        [&](const Column& c) {
                          double w = 0;
                          for (const Block& b : c.children) w = std::max(w, intrinsic(b));
                          return w;
                        },
                        [&](const Table& t) {
                          // Widest cell per column plus padding; fixed columns keep their width.
                          std::size_t n = t.columns.size();
                          n = std::max(n, t.headerCells.size());
                          for (const auto& row : t.rows) n = std::max(n, row.size());
                          std::vector<double> widths(n, 0);
                          // Raises each column to its widest cell over the header and the rows,
                          // whose text is measured in different styles. n covers the longest row,
                          // so the index stays within widths.
                          auto measure = [&](const std::vector<TableCell>& cells, const TextStyle& style) {
                            for (std::size_t i = 0; i < cells.size(); ++i) {
                              const TableCell& c = cells[i];
                              const double w =
                                  c.block ? intrinsic(*c.block) : intrinsic(Text(c.text, c.style.value_or(style)));
                              widths[i] = std::max(widths[i], w + t.cellPadding.horizontal());
                            }
                          };
                          measure(t.headerCells, t.headStyle);
                          for (const auto& row : t.rows) measure(row, t.bodyStyle);
                          double w = 0;
                          for (std::size_t i = 0; i < n; ++i)
                            w += i < t.columns.size() && t.columns[i].width > 0 ? t.columns[i].width : widths[i];
                          return w;
                        },
                        [&](const Box& b) {
                          // Returned without limit; columnChildWidth and layoutRow cap it to the
                          // room there is.
                          if (b.fixedWidth > 0) return b.fixedWidth;
                          const double bw = b.borderColor.isValid() ? std::max(0.0, b.borderWidth) : 0;
                          return intrinsic(b.child) + b.pad.horizontal() + 2 * bw;
                        },
                        [&](const Rule& r) { return std::max(0.0, r.fixedLength); },
                        [&](const KeepTogether& k) { return intrinsic(k.child); },
                        [&](const PageBreak&) { return 0.0; },
                    },
                    block.node().value);
}

// Takes apart the blocks between which the flow may break: columns, tables and groups, at any
// depth as long as they are nested in each other. Other blocks, such as a row or a box, become one
// slice, which is divided just when it is taller than a page.
void Engine::flatten(const Block& block, double x, double width, std::vector<Slice>& out) {
  const auto& v = block.node().value;
  if (std::holds_alternative<PageBreak>(v)) {
    Slice s;
    s.pageBreak = true;
    out.push_back(std::move(s));
  } else if (const auto* c = std::get_if<Column>(&v)) {
    bool first = true;
    for (const Block& child : c->children) {
      const bool isBreak = std::holds_alternative<PageBreak>(child.node().value);
      // The gap is a slice of its own so that it can disappear when the next child begins a page.
      if (!first && !isBreak && c->gap > 0) {
        Slice gap;
        gap.height = c->gap;
        gap.discardable = true;
        out.push_back(std::move(gap));
      }
      if (isBreak) {
        flatten(child, x, width, out);
        // The child after a break counts as the first again, so no gap is put above it on the new
        // page.
        first = true;
        continue;
      }
      first = false;
      const double w = columnChildWidth(*c, child, width);
      flatten(child, x + crossOffset(c->cross, width, w), w, out);
    }
  } else if (const auto* t = std::get_if<Table>(&v)) {
    for (Slice& s : tableSlices(*t, x, width)) out.push_back(std::move(s));
  } else if (const auto* k = std::get_if<KeepTogether>(&v)) {
    std::vector<Slice> inner;
    flatten(k->child, x, width, inner);
    // The inner blocks are already flattened, so this number replaces that of a group inside and
    // the outermost group holds everything together.
    const int id = nextGroup_++;
    for (Slice& s : inner) {
      // A page break inside a group keeps no number; it still breaks the page and ends the run
      // that paginate collects.
      if (!s.pageBreak) {
        s.group = id;
        if (k->keepWithNext) s.keepWithNext = true;
      }
      out.push_back(std::move(s));
    }
  } else if (const auto* sp = std::get_if<Spacer>(&v)) {
    Slice s;
    s.height = std::max(0.0, sp->height);
    s.discardable = true;
    out.push_back(std::move(s));
  } else {
    Laid l = layout(block, width);
    Slice s;
    s.height = l.height;
    // Shifts the items by x here because layout starts at zero, whereas slices count from the left
    // edge of the content.
    appendMoved(s.items, std::move(l.items), x, 0);
    out.push_back(std::move(s));
  }
}

// --- pages ------------------------------------------------------------------------

struct FlowPage {
  std::vector<LaidItem> items;
  // Height taken so far, counting spacing; the next slice starts here.
  double used = 0;
  double trailingSpace = 0;  // spacing placed after the page's last content
  bool hasContent = false;
};

void place(FlowPage& page, const Slice& s) {
  appendSlice(s, page.used, page.items);
  page.used += s.height;
  // Spacing adds up over consecutive slices and real content sets it back to zero, so it always
  // measures the end of the page.
  page.trailingSpace = s.discardable ? page.trailingSpace + s.height : 0;
  page.hasContent = true;
}

// The room for the flow on each page, which a page's header and footer
// narrow; the last entry holds for every later page. Empty: unbounded (a roll).
struct Capacities {
  std::vector<double> rooms;
  bool bounded() const { return !rooms.empty(); }
  // Rooms of 700 and 680 give the first page 700 and the second and later ones 680. Unbounded is
  // reported as 0, which callers must not take for a full page.
  double of(std::size_t page) const { return rooms.empty() ? 0 : rooms[std::min(page, rooms.size() - 1)]; }
};

// A slice that cannot fit on a page even at its top, under the header it
// repeats there.
bool tallerThanAPage(const Slice& s, double capacity) {
  // With 700 per page and a repeated header of 20, a row higher than 680 has to be cut. A capacity
  // of 0 means a roll, where nothing is too tall.
  return capacity > 0 && s.height > capacity - (s.repeatHeader ? s.repeatHeader->height : 0) + kEps;
}

// Walks the slices in runs that should stay together: a group, or a header with what follows it. A
// run that does not fit moves to a new page as a unit, one that no page can hold is let go, and a
// slice taller than a page is cut. The result has at least one page, even for an empty flow.
std::vector<FlowPage> paginate(const std::vector<Slice>& slices, const Capacities& caps) {
  const bool bounded = caps.bounded();
  std::vector<FlowPage> pages(1);
  bool autoBroken = false;  // the current page began because the last one was full
  auto room = [&] { return caps.of(pages.size() - 1); };
  // The room of the page a block would start on when it moves.
  auto fullRoom = [&] { return caps.of(pages.back().hasContent ? pages.size() : pages.size() - 1); };
  auto newPage = [&](const Slice& next) {
    pages.emplace_back();
    autoBroken = true;
    // The header is placed at once, so the row lands under it. The page counts as having content
    // from then on.
    if (next.repeatHeader) place(pages.back(), *next.repeatHeader);
  };
  // A slice taller than a page: what fits here, the rest on the next pages,
  // cut between its lines. Without any cut that fits a page it stays whole.
  auto placeAcross = [&](Slice rest) {
    // True while the page holds nothing but perhaps a repeated header. Moving on from such a page
    // would gain no room, so it decides when to stop trying.
    bool fresh = !pages.back().hasContent;
    for (;;) {
      FlowPage& page = pages.back();
      const double left = room() - page.used;
      if (rest.height <= left + kEps) {
        place(page, rest);
        return;
      }
      double cut = -1;
      // The cuts come lowest first, so the last one that fits puts the most on this page. The
      // bottom padding must fit too, since splitAt adds it to the head.
      for (double c : cutPoints(rest)) {
        if (c + rest.padBottom > left + kEps) break;
        cut = c;
      }
      // Placed whole although it overflows: without this an uncuttable slice would open new pages
      // forever.
      if (cut < 0 && fresh) {
        place(page, rest);
        return;
      }
      // Without a cut on a page that is already in use, nothing is split and the slice tries again
      // at the top of the next.
      if (cut >= 0) {
        auto [head, tail] = splitAt(rest, cut);
        place(page, head);
        rest = std::move(tail);
      }
      newPage(rest);
      fresh = true;
    }
  };
  const std::size_t n = slices.size();
  std::size_t i = 0;
  while (i < n) {
    const Slice& s = slices[i];
    if (s.pageBreak) {
      // A break on an empty page opens no other, so one at the very start or two in a row leave no
      // blank page.
      if (pages.back().hasContent) pages.emplace_back();
      // Spacing after an explicit break is kept, unlike after a page that filled up.
      autoBroken = false;
      ++i;
      continue;
    }
    // The run is the range from i up to j, and h is the height it needs in order to stay here.
    std::size_t j = i + 1;
    double h = s.height;
    if (s.group >= 0) {
      while (j < n && !slices[j].pageBreak && slices[j].group == s.group) h += slices[j++].height;
      // A group that no page can hold gives up its unity and goes on from its first slice alone.
      if (bounded && h > fullRoom() + kEps) {
        j = i + 1;
        h = s.height;
      }
    }
    while (slices[j - 1].keepWithNext && j < n && !slices[j].pageBreak) h += slices[j++].height;
    // A run ending in a slice taller than a page needs room for its first line only.
    const Slice& last = slices[j - 1];
    if (tallerThanAPage(last, fullRoom())) {
      const std::vector<double> cuts = cutPoints(last);
      // Counts the first piece instead of the full slice: for a last row of 900 with its first cut
      // at 25 and a padding of 4, h includes 29. Otherwise a long row would leave the rest of this
      // page empty.
      if (!cuts.empty()) h += cuts.front() + last.padBottom - last.height;
    }
    // The spacing at the end of a run costs nothing at the foot of a page: a
    // block never moves on for want of room for the space below it.
    for (std::size_t k = j; k > i && slices[k - 1].discardable; --k) h -= slices[k - 1].height;
    std::size_t first = i;  // the run's first content, after its leading spacing
    double lead = 0;
    while (first < j && slices[first].discardable) lead += slices[first++].height;

    std::size_t from = i;
    // A page without content is never left behind, since the next would hardly offer more. On a
    // roll there is no limit to exceed.
    if (bounded && pages.back().hasContent && pages.back().used + h > room() + kEps) {
      // Nor for want of the spacing before it: the space below the last block
      // and the space above this one then count once, the larger, so a block
      // that fits the page stays on it with a little less room above.
      FlowPage& page = pages.back();
      // With a room of 100, 70 used of which 10 is spacing, and a run of 12 spacing plus 25
      // content, 107 is too much. Counting the larger spacing once gives 60 + 12 + 25 = 97, so the
      // block stays. It then starts at 60 + min(22, 15) = 75 and ends exactly at the foot.
      const double base = page.used - page.trailingSpace;
      const double content = h - lead;
      const double least = std::max(page.trailingSpace, lead);
      if (first < j && lead > 0 && base + least + content <= room() + kEps) {
        page.used = base + std::min(page.trailingSpace + lead, room() - base - content);
        page.trailingSpace = page.used - base;
        // Its leading spacing is already included in the page's used height, so the placing starts
        // at the content.
        from = first;
      } else {
        newPage(s);
      }
    }
    for (std::size_t k = from; k < j; ++k) {
      const Slice& part = slices[k];
      FlowPage& page = pages.back();
      // Spacing at the top of a page that began because the last one filled up is dropped, so the
      // flow starts level with the top.
      if (part.discardable && autoBroken && !page.hasContent) continue;
      if (part.discardable && bounded && page.used + part.height > room() + kEps) {
        // Spacing that runs past the foot of the page ends there.
        page.trailingSpace += std::max(0.0, room() - page.used);
        page.used = std::max(page.used, room());
        continue;
      }
      // Tested before the ordinary break below, because placeAcross can use what is left of this
      // page while that break would leave it empty.
      if (tallerThanAPage(part, fullRoom())) {
        placeAcross(part);
        continue;
      }
      // A run that was let go, or is longer than a page, can still reach the foot halfway; it
      // breaks between two slices there.
      if (bounded && k > from && page.hasContent && page.used + part.height > room() + kEps) newPage(part);
      place(pages.back(), part);
    }
    i = j;
  }
  return pages;
}

// NaN compares false with everything, so it would slip through the "<= 0" checks that follow; it
// has to be refused beforehand.
void checkFinite(double v, const char* what) {
  if (!std::isfinite(v)) throw LayoutError(std::string("medida no válida: ") + what);
}

}  // namespace

double intrinsicWidth(const Block& block) {
  // The fonts must be registered before the first measurement, or the widths would come from a
  // substitute family.
  registerDocumentFonts();
  Engine e;
  return e.intrinsic(block);
}

LaidOutDocument layoutDocument(const Document& d) {
  const PageSpec& page = d.page;
  checkFinite(page.width, "ancho de página");
  checkFinite(page.height, "alto de página");
  // One sum covers the four margins, as an infinite or NaN side makes it non-finite.
  checkFinite(page.margins.left + page.margins.right + page.margins.top + page.margins.bottom, "márgenes");
  const double width = page.contentWidth();
  if (page.width <= 0 || width <= 0) throw LayoutError("la página no deja ancho para el contenido");
  if (!page.isRoll() && page.height - page.margins.vertical() <= 0)
    throw LayoutError("la página no deja alto para el contenido");

  registerDocumentFonts();
  Engine engine;
  std::vector<Slice> slices;
  // Flattened once for all passes: the slices depend on the width, which is the same on each page,
  // and not on the height.
  for (const Block& b : d.blocks) engine.flatten(b, 0, width, slices);

  struct Decoration {
    Laid header, footer;
  };
  // The builders are called again for each pass, with counts that may still change, so their
  // result should depend on the two numbers alone.
  auto decorate = [&](int n, int count) {
    Decoration dec;
    if (d.headerBuilder) dec.header = engine.layout(d.headerBuilder(n, count), width);
    if (d.footerBuilder) dec.footer = engine.layout(d.footerBuilder(n, count), width);
    return dec;
  };
  // The gap is reserved only beside something with height, so a builder that returns an empty
  // block for some page costs no room there.
  auto reserveOf = [](const Laid& l, double gap) { return l.height > 0 ? l.height + gap : 0.0; };
  // Per page, the last entry holding for every later page.
  auto at = [](const std::vector<double>& v, std::size_t p) { return v[std::min(p, v.size() - 1)]; };

  // Pass one lays the flow out with the decorations of a one-page document;
  // each later pass gives every page the room its own "n de N" decorations
  // take (a continuation header only from page 2 on, a footer that grows with
  // the count), until no page needs more.
  const Decoration guess = decorate(1, 1);
  std::vector<double> headerRoom{reserveOf(guess.header, d.headerGap)};
  std::vector<double> footerRoom{reserveOf(guess.footer, d.footerGap)};
  std::vector<FlowPage> flow;
  std::vector<Decoration> decorations;
  // A document whose first sheet has no header starts with a header room of 0. If three pages
  // result and the second needs 20 plus a gap of 8, the next pass reserves 0, 28 and 28. The limit
  // of six ends the loop in case the count keeps changing.
  for (int pass = 0; pass < 6; ++pass) {
    Capacities caps;
    if (!page.isRoll())
      for (std::size_t p = 0; p < headerRoom.size() || p < footerRoom.size(); ++p) {
        const double room = page.height - page.margins.vertical() - at(headerRoom, p) - at(footerRoom, p);
        if (room <= 0) throw LayoutError("la cabecera y el pie no dejan alto para el contenido");
        caps.rooms.push_back(room);
      }
    flow = paginate(slices, caps);
    const std::size_t count = flow.size();
    decorations.clear();
    std::vector<double> headers(count), footers(count);
    bool grew = false;
    for (std::size_t p = 0; p < count; ++p) {
      decorations.push_back(decorate(int(p) + 1, int(count)));
      const double h = reserveOf(decorations.back().header, d.headerGap);
      const double f = reserveOf(decorations.back().footer, d.footerGap);
      grew = grew || h > at(headerRoom, p) + kEps || f > at(footerRoom, p) + kEps;
      // Takes the larger of the old and the new need, so a page's reserve does not swing back and
      // forth between passes.
      headers[p] = std::max(h, at(headerRoom, p));
      footers[p] = std::max(f, at(footerRoom, p));
    }
    // Leaves before the reserves are replaced, so they still describe the flow just made when the
    // pages are put together. A roll needs one pass, because its decorations do not change where
    // pages break.
    if (page.isRoll() || !grew) break;
    headerRoom = std::move(headers);
    footerRoom = std::move(footers);
  }

  LaidOutDocument out;
  out.title = d.documentTitle;
  for (std::size_t p = 0; p < flow.size(); ++p) {
    Decoration& dec = decorations[p];
    LaidOutPage lp;
    const double left = page.margins.left;
    const double top = page.margins.top;
    // On a sheet the flow starts below the reserved height, which can exceed this header's own; on
    // a roll the header's real height counts.
    const double headerH = page.isRoll() ? reserveOf(dec.header, d.headerGap) : at(headerRoom, p);
    appendMoved(lp.items, std::move(dec.header.items), left, top);
    appendMoved(lp.items, std::move(flow[p].items), left, top + headerH);
    double height = page.height;
    if (page.isRoll()) {
      const double footerTop = top + headerH + flow[p].used + (dec.footer.height > 0 ? d.footerGap : 0);
      // A top margin of 10, no header, 200 of flow, a gap of 8, a footer of 12 and a bottom margin
      // of 10 put the footer at 218 and make the page 240 high. The minimum of 1 keeps an empty
      // page from having no height.
      height = std::max(1.0, footerTop + dec.footer.height + page.margins.bottom);
      appendMoved(lp.items, std::move(dec.footer.items), left, footerTop);
    } else {
      // On a sheet the footer is placed up from the bottom margin, so it ends at the same height
      // on a page that is half empty.
      appendMoved(lp.items, std::move(dec.footer.items), left, page.height - page.margins.bottom - dec.footer.height);
    }
    lp.size = QSizeF(page.width, height);
    out.pages.push_back(std::move(lp));
  }
  return out;
}

}  // namespace doc
