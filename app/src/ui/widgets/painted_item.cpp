/*
 * Finds which drawn part of a view's item the pointer is on, and paints the shapes such items are
 * made of. Clicks, tool tips and the hand pointer all ask zones() afresh for the item's rects, so
 * a subclass must derive them from the option just as its painting does. The only state kept
 * between events is the item and zone of the last press. The painting helpers stand apart from the
 * delegate, and those that change the painter's pen or brush restore it.
 */
#include "ui/widgets/painted_item.h"

#include "ui/widgets/app_icons.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>

QList<ItemZone> ClickableItemDelegate::zones(const QStyleOptionViewItem&, const QModelIndex&) const { return {}; }

// The first match in the list wins, so where zones overlap their order decides.
int ClickableItemDelegate::zoneAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                  const QPoint& pos) const {
  for (const ItemZone& z : zones(option, index))
    if (z.rect.contains(pos)) return z.id;
  return kWholeItem;
}

namespace {

// Builds an option for calls that come without one. The item's text and icon are not filled in, so
// a zones override must not depend on them.
QStyleOptionViewItem optionIn(QAbstractItemView* view, const QModelIndex& index) {
  QStyleOptionViewItem option;
  option.initFrom(view->viewport());
  option.rect = view->visualRect(index);
  option.widget = view;
  return option;
}

// Sets the viewport's pointer as the pointer moves over the drawn zones.
class HandOverZones : public QObject {
public:
  HandOverZones(ClickableItemDelegate* delegate, QAbstractItemView* view, ClickableItemDelegate::ZoneFilter answers)
      : QObject(view->viewport()), delegate_(delegate), view_(view), answers_(std::move(answers)) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseMove && delegate_) {
      const auto [index, zone] = delegate_->zoneUnder(view_, static_cast<QMouseEvent*>(event)->position().toPoint());
      const bool hand =
          index.isValid() && zone != ClickableItemDelegate::kWholeItem && (!answers_ || answers_(index, zone));
      if (hand)
        view_->viewport()->setCursor(Qt::PointingHandCursor);
      else
        view_->viewport()->unsetCursor();
    } else if (event->type() == QEvent::Leave) {
      view_->viewport()->unsetCursor();
    }
    return false;
  }

private:
  // The viewport owns the filter, which can therefore outlive the delegate; delegate_ then reads
  // null and mouse moves are ignored.
  QPointer<ClickableItemDelegate> delegate_;
  QAbstractItemView* view_;
  ClickableItemDelegate::ZoneFilter answers_;
};

}  // namespace

ItemZone ClickableItemDelegate::zoneOf(QAbstractItemView* view, const QModelIndex& index, int zone) const {
  const QStyleOptionViewItem option = optionIn(view, index);
  for (const ItemZone& z : zones(option, index))
    if (z.id == zone) return z;
  return {zone, zone == kWholeItem ? option.rect : QRect(), QString()};
}

std::pair<QModelIndex, int> ClickableItemDelegate::zoneUnder(QAbstractItemView* view, const QPoint& pos) const {
  const QModelIndex index = view->indexAt(pos);
  if (!index.isValid()) return {index, kWholeItem};
  return {index, zoneAt(optionIn(view, index), index, pos)};
}

void ClickableItemDelegate::showHandOverZones(QAbstractItemView* view, ZoneFilter answers) {
  // Without tracking, moves arrive only while a button is held. Call this once per view, as each
  // call installs another filter.
  view->setMouseTracking(true);
  view->viewport()->installEventFilter(new HandOverZones(this, view, std::move(answers)));
}

bool ClickableItemDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  const int zone = zoneAt(option, index, mouse->position().toPoint());
  if (event->type() == QEvent::MouseButtonPress) {
    // Kept as a persistent index, so it follows the item if rows are inserted before the release.
    pressed_ = index;
    pressedZone_ = zone;
    return false;
  }
  // A click is a press and a release on the same zone of the same item.
  const bool same = pressed_ == QPersistentModelIndex(index) && pressedZone_ == zone;
  // Cleared before the signal, so one press gives at most one click. In a double click the second
  // press is another event type and is not recorded, so its release reports nothing.
  pressed_ = QPersistentModelIndex();
  // zoneAt gives kWholeItem outside the item too, so without the rect test a release beside it
  // could pass as a click on the whole item.
  if (!same || !option.rect.contains(mouse->position().toPoint())) return false;
  emit zoneClicked(index, zone);
  return true;
}

bool ClickableItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  if (event->type() == QEvent::ToolTip) {
    // A zone without a tool tip is passed over, which leaves the event to the base class.
    for (const ItemZone& z : zones(option, index)) {
      if (z.rect.contains(event->pos()) && !z.toolTip.isEmpty()) {
        QToolTip::showText(event->globalPos(), z.toolTip, view->viewport(), z.rect);
        return true;
      }
    }
  }
  return QStyledItemDelegate::helpEvent(event, view, option, index);
}

namespace painted {

QStringList elidedLines(const QFontMetrics& metrics, const QString& text, int width, int maxLines) {
  QStringList lines;
  if (width <= 0 || maxLines <= 0) return lines;
  QString rest = text.simplified();
  while (!rest.isEmpty() && lines.size() < maxLines) {
    // A text that fits is drawn whole: elidedText measures with fractional
    // advances and can cut a text exactly as wide as the room.
    if (metrics.horizontalAdvance(rest) <= width) {
      lines << rest;
      break;
    }
    if (lines.size() == maxLines - 1) {
      lines << metrics.elidedText(rest, Qt::ElideRight, width);
      break;
    }
    // The longest run of words that fits; a single word too long is cut where it stops fitting.
    int cut = 0;
    // Only ends of words are measured. In "uno dos tres" these are 3, 7 and 12; if 7 fits and 12
    // does not, the line is "uno dos" and "tres" goes on to the next.
    for (int i = 1; i <= rest.size(); ++i) {
      if (i < rest.size() && rest.at(i) != QLatin1Char(' ')) continue;
      if (metrics.horizontalAdvance(rest.left(i)) > width) break;
      cut = i;
    }
    if (cut == 0) {
      // At least one character is taken even when it is wider than the room; otherwise the rest
      // would not shrink and empty lines would follow.
      cut = 1;
      while (cut < rest.size() && metrics.horizontalAdvance(rest.left(cut + 1)) <= width) ++cut;
    }
    lines << rest.left(cut).trimmed();
    rest = rest.mid(cut).trimmed();
  }
  return lines;
}

int drawElidedText(QPainter* p, const QRect& rect, int flags, const QString& text, int maxLines) {
  const QFontMetrics metrics(p->font());
  const QStringList lines = elidedLines(metrics, text, rect.width(), maxLines);
  const int lineHeight = metrics.lineSpacing();
  const int total = lineHeight * int(lines.size());
  int y = rect.top();
  // With top 10, height 40 and two lines of 15, centred text starts at 15 and bottom text at 20.
  // The + 1 is there because QRect::bottom() is the last row inside, here 49.
  if (flags & Qt::AlignVCenter)
    y = rect.top() + (rect.height() - total) / 2;
  else if (flags & Qt::AlignBottom)
    y = rect.bottom() - total + 1;
  const int horizontal = flags & Qt::AlignHorizontal_Mask;
  for (const QString& line : lines) {
    p->drawText(QRect(rect.left(), y, rect.width(), lineHeight), horizontal | Qt::AlignVCenter, line);
    y += lineHeight;
  }
  return total;
}

void drawRoundIconButton(QPainter* p, const QRect& rect, AppIcon icon, const QColor& fill, const QColor& ink,
                         bool gradient) {
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(Qt::NoPen);
  if (gradient) {
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0, fill);
    g.setColorAt(1, fill.darker(125));
    p->setBrush(g);
  } else {
    p->setBrush(fill);
  }
  p->drawEllipse(rect);
  const int side = std::max(8, rect.width() / 2);
  const QPixmap pix = appIconPixmap(icon, ink, side, p->device() ? p->device()->devicePixelRatioF() : 1.0);
  // QRect::center() rounds down for an even width, and the + 1 makes up for it: in a 40-wide
  // button at 0 the centre is 19, so a 20-wide icon starts at 10 with 10 free on both sides.
  p->drawPixmap(QRect(rect.center().x() - side / 2 + 1, rect.center().y() - side / 2 + 1, side, side), pix);
  p->restore();
}

QRect drawPill(QPainter* p, const QPoint& at, Qt::Alignment align, const QString& text, const QColor& ink,
               const QColor& fill, int hPad, int vPad) {
  const QFontMetrics metrics(p->font());
  // A text 30 wide and 14 high with the default padding gives a pill of 46 by 18. Aligned right at
  // x 100 it covers columns 55 to 100.
  QRect r(0, 0, metrics.horizontalAdvance(text) + 2 * hPad, metrics.height() + 2 * vPad);
  if (align & Qt::AlignHCenter)
    r.moveLeft(at.x() - r.width() / 2);
  else if (align & Qt::AlignRight)
    r.moveRight(at.x());
  else
    r.moveLeft(at.x());
  r.moveTop(at.y());
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(Qt::NoPen);
  p->setBrush(fill);
  p->drawRoundedRect(r, r.height() / 2.0, r.height() / 2.0);
  p->setPen(ink);
  p->drawText(r, Qt::AlignCenter, text);
  p->restore();
  return r;
}

void drawCard(QPainter* p, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border,
              qreal borderWidth) {
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // The pen is centred on the path, so moving the path in by half its width keeps the border
  // inside rect.
  const qreal half = borderWidth / 2;
  p->setPen(borderWidth > 0 ? QPen(border, borderWidth) : Qt::NoPen);
  p->setBrush(fill);
  p->drawRoundedRect(rect.adjusted(half, half, -half, -half), radius, radius);
  p->restore();
}

}  // namespace painted

#include "moc_painted_item.cpp"
