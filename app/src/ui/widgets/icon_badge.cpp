/*
 * Paints a circle in the icon's colour at the tint's alpha, then the icon over it, inset by the
 * padding.
 */
#include "ui/widgets/icon_badge.h"

#include <QPainter>

IconBadge::IconBadge(AppIcon icon, QColor color, int iconSize, int padding, QWidget* parent, qreal tint)
    : QWidget(parent), icon_(icon), color_(color), iconSize_(iconSize), padding_(padding), tint_(tint) {
  // A fixed square keeps the ellipse a circle: icon 32 with padding 14 gives 60 by 60.
  setFixedSize(iconSize + 2 * padding, iconSize + 2 * padding);
}

void IconBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = color_;
  fill.setAlphaF(float(tint_));
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawEllipse(rect());
  painter.drawPixmap(padding_, padding_, appIconPixmap(icon_, color_, iconSize_, devicePixelRatioF()));
}
