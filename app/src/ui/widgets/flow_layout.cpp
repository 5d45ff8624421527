/*
 * Keeps its items in a list and breaks them into lines as wide as the space given. heightForWidth
 * and setGeometry run the same arrange pass, so the height promised to the parent matches the
 * placement. Empty items, such as hidden widgets, take no room and no gap.
 */
#include "ui/widgets/flow_layout.h"

#include <QWidget>
#include <algorithm>

FlowLayout::FlowLayout(int horizontalGap, int verticalGap, QWidget* parent)
    : QLayout(parent), hGap_(horizontalGap), vGap_(verticalGap) {
  setContentsMargins(0, 0, 0, 0);
}

// The list owns the layout items, so they are deleted here; deleting a widget's item leaves the
// widget itself alive.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return int(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  QLayoutItem* item = items_.takeAt(index);
  invalidate();
  return item;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
  // As narrow as the widest item: everything else wraps.
  QSize size;
  // Only the preferred width is folded in, with height 0, because arrange places items at that
  // width when there is room.
  for (const QLayoutItem* item : items_)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize().expandedTo(QSize(item->sizeHint().width(), 0)));
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  // Everything on one line.
  int width = 0;
  int height = 0;
  int shown = 0;
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // The gap goes before every shown item but the first: widths 50, 60 and 70 with a gap of 8
    // give 196.
    width += hint.width() + (shown++ > 0 ? hGap_ : 0);
    height = std::max(height, hint.height());
  }
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  const bool right = flushRight_;
  QList<QPair<QLayoutItem*, QSize>> line;
  int lineWidth = 0;
  int lineHeight = 0;
  int y = area.y();
  // Places the line gathered so far, flush left or right.
  auto flush = [&] {
    if (apply) {
      // Flush right shifts the start by the unused width: a 150 wide line in a 200 wide area
      // starts 50 in.
      int x = area.x() + (right ? std::max(0, area.width() - lineWidth) : 0);
      for (const auto& [item, size] : line) {
        item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + hGap_;
      }
    }
    line.clear();
  };
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    QSize size = item->sizeHint();
    size.setWidth(std::min(size.width(), std::max(1, area.width())));
    // With width 200 and gap 8, items of 90 and 90 take 188; a third of 50 would need 246, so it
    // wraps. The first item of a line never wraps.
    if (!line.isEmpty() && lineWidth + hGap_ + size.width() > area.width()) {
      flush();
      y += lineHeight + vGap_;
      lineWidth = 0;
      lineHeight = 0;
    }
    lineWidth += (line.isEmpty() ? 0 : hGap_) + size.width();
    lineHeight = std::max(lineHeight, size.height());
    line.append({item, size});
  }
  // The loop flushes a line only when the next item wraps, so the last one is placed here.
  flush();
  const QMargins m = contentsMargins();
  return y + lineHeight - rect.y() + m.bottom();
}
