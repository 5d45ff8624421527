/*
 * Pure geometry for the tour's spotlight, pointer and card. A target's rectangle is first grown
 * into a hole, and that hole then feeds the click test, the painted shapes and the pointer
 * placement. Nothing is stored between calls, so the rectangles and window size passed together
 * must share one coordinate system.
 */
#include "ui/tour/tour_geometry.h"

#include <algorithm>

namespace tour_geometry {

QRectF holeFor(const QRectF& targetRect) {
  return targetRect.adjusted(-kHoleMargin, -kHoleMargin, kHoleMargin, kHoleMargin);
}

// Clicks are tested against the square hole, so its corners let clicks through even where
// barrierShape paints them as covered.
bool barrierTakes(const QRectF& area, const QRectF& hole, const QPointF& point) {
  if (!area.contains(point)) return false;
  return !hole.contains(point);
}

QRegion barrierRegion(const QRect& area, const QRect& hole) { return QRegion(area).subtracted(QRegion(hole)); }

QPainterPath roundedHole(const QRectF& hole) {
  QPainterPath path;
  path.addRoundedRect(hole, kHoleRadius, kHoleRadius);
  return path;
}

QPainterPath barrierShape(const QRectF& area, const QRectF& hole) {
  QPainterPath whole;
  whole.addRect(area);
  return whole.subtracted(roundedHole(hole));
}

PointerPlacement placePointer(const QRectF& hole, const QSizeF& window, qreal t) {
  PointerPlacement p;
  // In a window 800 high, a hole ending at 480 gets the pointer below (650 < 660), and one ending
  // at 500 gets it above.
  p.below = hole.bottom() + 170 < window.height() - 140;
  // The left margin wins on a window too narrow for both.
  p.left = std::max(kPointerEdge,
                    std::min(hole.center().x() - kPointerWidth / 2, window.width() - kPointerWidth - kPointerEdge));
  const qreal bob = 6 + 10 * t;
  p.edge = p.below ? hole.bottom() + bob : hole.top() - bob;
  return p;
}

std::optional<SidePlacement> placeBesideDialog(const QRectF& hole, const QRectF& dialog, const QSizeF& window,
                                               qreal bubbleHeight, qreal arrow, qreal gap, qreal t) {
  if (dialog.isEmpty() || !dialog.contains(hole.center())) return std::nullopt;
  const qreal bob = 6 + 10 * t;
  const qreal need = bob + arrow + gap + kPointerWidth + kPointerEdge;
  const qreal roomLeft = dialog.left();
  const qreal roomRight = window.width() - dialog.right();
  if (std::max(roomLeft, roomRight) < need + 10) return std::nullopt;  // the whole bob must fit
  SidePlacement p;
  // The arrow sits between dialog and bubble, so it is left of the bubble when the pair stands
  // right of the dialog. Equal room picks the left side.
  p.arrowLeft = roomRight > roomLeft;
  const qreal y = hole.center().y();
  // The inner max keeps the upper bound from dropping below the lower one, which std::clamp does
  // not allow; a bubble too tall for the window starts at the top margin.
  const qreal top = std::clamp(y - bubbleHeight / 2, kPointerEdge,
                               std::max(kPointerEdge, window.height() - kPointerEdge - bubbleHeight));
  // Clamped apart from the bubble, so the arrow stays level with the hole's centre when the bubble
  // is pushed off it.
  const qreal arrowTop =
      std::clamp(y - arrow / 2, kPointerEdge, std::max(kPointerEdge, window.height() - kPointerEdge - arrow));
  if (p.arrowLeft) {
    const qreal x = dialog.right() + bob;
    p.arrow = QRectF(x, arrowTop, arrow, arrow);
    p.bubble = QRectF(x + arrow + gap, top, kPointerWidth, bubbleHeight);
  } else {
    const qreal x = dialog.left() - bob;
    p.arrow = QRectF(x - arrow, arrowTop, arrow, arrow);
    p.bubble = QRectF(x - arrow - gap - kPointerWidth, top, kPointerWidth, bubbleHeight);
  }
  return p;
}

QSizeF cardSize(const QSizeF& window, qreal widthFactor, qreal heightFactor) {
  return {std::min(kCardWidthDu * widthFactor, window.width() - kCardMargin),
          std::min(kCardHeightDu * heightFactor, window.height() - kCardMargin)};
}

bool cardHasSidePanel(qreal cardWidth) { return cardWidth >= kSidePanelMinCardWidth; }

}  // namespace tour_geometry
