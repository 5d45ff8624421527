#pragma once
// Painting and clicking for rows and cards drawn by a delegate: the view
// creates nothing per row, so the drawn buttons are "zones" of the item that
// the delegate hit-tests and reports as actions.
//
//   class MyDelegate : public ClickableItemDelegate {
//     QList<ItemZone> zones(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
//       return {{kEdit, editRect(o.rect), QStringLiteral("Editar")}};
//     }
//   };
//   connect(delegate, &ClickableItemDelegate::zoneClicked, this, [](QModelIndex i, int zone) { … });
//
// A click outside every zone reports kWholeItem, so a tap on a card works too.

#include "base/icons/app_icon.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <utility>

class QAbstractItemView;
class QPainter;

struct ItemZone {
  int id = 0;
  QRect rect;
  QString toolTip;
};

class ClickableItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  static constexpr int kWholeItem = -1;
  using QStyledItemDelegate::QStyledItemDelegate;

  // The clickable zones of the item drawn in `option.rect`.
  virtual QList<ItemZone> zones(const QStyleOptionViewItem& option, const QModelIndex& index) const;
  // The zone under `pos` (kWholeItem when none of them is).
  int zoneAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& pos) const;

  // `zone` of `index` as drawn in `view`'s viewport (its rect, its tool tip);
  // an empty rect when the item has no such zone.
  ItemZone zoneOf(QAbstractItemView* view, const QModelIndex& index, int zone) const;
  // The item under `pos` of `view`'s viewport and its zone there; an invalid
  // index where no item is.
  std::pair<QModelIndex, int> zoneUnder(QAbstractItemView* view, const QPoint& pos) const;

  // Shows the pointing hand over `view`'s drawn zones that `answers` accepts
  // (every zone by default) and the plain pointer elsewhere.
  using ZoneFilter = std::function<bool(const QModelIndex& index, int zone)>;
  void showHandOverZones(QAbstractItemView* view, ZoneFilter answers = {});

  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

signals:
  void zoneClicked(const QModelIndex& index, int zone);

private:
  QPersistentModelIndex pressed_;
  int pressedZone_ = kWholeItem;
};

namespace painted {

// `text` cut to `width` on at most `maxLines` lines, the last one ending in "…" when cut.
QStringList elidedLines(const QFontMetrics& metrics, const QString& text, int width, int maxLines);
// Draws `text` in `rect` on at most `maxLines` lines, cut with "…"; returns the height used.
int drawElidedText(QPainter* p, const QRect& rect, int flags, const QString& text, int maxLines = 1);
// A round button: a diagonal gradient of `fill` (or `fill` flat) with `icon` in `ink`.
void drawRoundIconButton(QPainter* p, const QRect& rect, AppIcon icon, const QColor& fill, const QColor& ink,
                         bool gradient);
// A pill with `text` in `ink` over `fill`; returns the pill's rect, placed from `at` by `align`.
QRect drawPill(QPainter* p, const QPoint& at, Qt::Alignment align, const QString& text, const QColor& ink,
               const QColor& fill, int hPad = 8, int vPad = 2);
// A rounded card face: `fill`, a border of `borderWidth` in `border`.
void drawCard(QPainter* p, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border,
              qreal borderWidth = 1);

}  // namespace painted
