#pragma once
// The geometry of the tour overlay as pure functions: where the spotlight's
// hole is and which clicks it lets through, where the pointer goes, and how
// large the modal card is.

#include <QPainterPath>
#include <QRectF>
#include <QRegion>
#include <QSizeF>

#include <optional>

namespace tour_geometry {

inline constexpr qreal kHoleMargin = 8;   // around the target
inline constexpr qreal kHoleRadius = 14;  // of the drawn hole
inline constexpr qreal kPointerWidth = 300;
inline constexpr qreal kPointerEdge = 16;  // least distance from the window's sides
inline constexpr qreal kCardMargin = 48;   // the window less this, at most
inline constexpr qreal kCardWidthDu = 900;
inline constexpr qreal kCardHeightDu = 540;
inline constexpr qreal kSidePanelWidthDu = 280;
inline constexpr qreal kSidePanelMinCardWidth = 640;

// The spotlight's hole for a target's window rectangle.
QRectF holeFor(const QRectF& targetRect);

// The spotlight barrier's hit test, in its own coordinates: a point of the
// barrier's area that is outside the whole hole rectangle (the corners the
// rounding leaves dark included in the hole) is taken and swallowed.
bool barrierTakes(const QRectF& area, const QRectF& hole, const QPointF& point);
// The same as a region: the area less the hole rectangle.
QRegion barrierRegion(const QRect& area, const QRect& hole);
// What the barrier paints: the area less the hole rounded by kHoleRadius.
QPainterPath barrierShape(const QRectF& area, const QRectF& hole);
// The hole rounded by kHoleRadius.
QPainterPath roundedHole(const QRectF& hole);

struct PointerPlacement {
  bool below = true;  // below the hole with an upward arrow, else above with a downward one
  qreal left = 0;
  qreal width = kPointerWidth;
  // Below: the pointer's top; above: its bottom (both window y).
  qreal edge = 0;
};

// Below when hole bottom + 170 is above window height − 140; the left edge
// centres it on the hole, kept between 16 and window width − 316; it bobs
// 10 with `t` (0..1, eased).
PointerPlacement placePointer(const QRectF& hole, const QSizeF& window, qreal t);

// A target inside a dialog: above or below it the pointer would lie over the
// dialog's next fields and hide their labels. Where the window has room for
// the pointer at a side of the dialog, it goes there instead, level with the
// hole, its arrow towards the dialog: `arrowLeft` is true when the arrow
// points left (the pointer sits right of the dialog). The bubble is
// kPointerWidth wide and `bubbleHeight` tall, the arrow `arrow` square, `gap`
// between them; the whole bobs 10 with `t` away from the dialog's edge.
struct SidePlacement {
  bool arrowLeft = false;
  QRectF arrow;
  QRectF bubble;
};
std::optional<SidePlacement> placeBesideDialog(const QRectF& hole, const QRectF& dialog, const QSizeF& window,
                                               qreal bubbleHeight, qreal arrow, qreal gap, qreal t);

// The modal card: the smaller of 900 (du) and the window width − 48, by the
// smaller of 540 (du) and the window height − 48.
QSizeF cardSize(const QSizeF& window, qreal widthFactor, qreal heightFactor);
// The side panel is shown only on a card at least 640 wide.
bool cardHasSidePanel(qreal cardWidth);

}  // namespace tour_geometry
