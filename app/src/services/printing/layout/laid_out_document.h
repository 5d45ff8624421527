#pragma once
// The result of laying a document out: pages of positioned text runs,
// rectangles and lines in points, top-left origin, in painting order. It is
// painted into a PDF, onto a widget, or dumped as text for tests.

#include "services/printing/layout/blocks.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <stdexcept>
#include <variant>

namespace doc {

// One run of text on one line: origin is the left end of its baseline.
struct TextItem {
  QPointF origin;
  double width = 0;
  double ascent = 0;
  double descent = 0;
  QString text;
  TextStyle style;

  QRectF bounds() const { return {origin.x(), origin.y() - ascent, width, ascent + descent}; }
};

struct RectItem {
  QRectF rect;
  QColor fill;    // invalid: none
  QColor stroke;  // invalid: none
  double strokeWidth = 0;
  double radius = 0;
};

struct LineItem {
  QPointF from;
  QPointF to;
  double width = 0.5;
  QColor color;
  double dash = 0;  // 0: plain
  double gap = 0;
};

using LaidItem = std::variant<TextItem, RectItem, LineItem>;

struct LaidOutPage {
  QSizeF size;
  std::vector<LaidItem> items;

  std::vector<const TextItem*> texts() const;
  std::vector<const LineItem*> lines() const;
  std::vector<const RectItem*> rects() const;
  // The page's text, one entry per visual line (runs on one baseline joined
  // by a blank), top to bottom: handy for tests.
  QStringList textLines() const;
  // The first text run whose text equals `text`, or null.
  const TextItem* findText(const QString& text) const;
};

struct LaidOutDocument {
  std::vector<LaidOutPage> pages;
  QString title;

  // A deterministic text form of every page and item (two decimals).
  QString dump() const;
};

// Thrown by layoutDocument for a document that cannot be laid out (a page
// without room for content, sizes that are not finite numbers).
class LayoutError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

}  // namespace doc
