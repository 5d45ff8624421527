/*
 * Draws each icon as a filled path on a small design grid and turns it into a one-colour pixmap
 * with a transparent background. shellIconPixmap sets up the pixmap and the scaled painter, and
 * outline picks the path to fill. Nothing is cached, so each call paints afresh.
 */
#include "ui/shell/shell_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// On a 24 × 24 grid.
QPainterPath person() {
  QPainterPath p;
  p.addEllipse(QPointF(12, 8), 4, 4);
  QPainterPath body;
  body.moveTo(4, 20);
  body.cubicTo(4, 14.5, 20, 14.5, 20, 20);
  body.closeSubpath();
  p.addPath(body);
  return p;
}

QPainterPath shield() {
  QPainterPath p;
  p.moveTo(12, 1.5);
  p.lineTo(20.5, 5);
  p.lineTo(20.5, 11);
  p.cubicTo(20.5, 16.5, 16.8, 20.8, 12, 22.5);
  p.cubicTo(7.2, 20.8, 3.5, 16.5, 3.5, 11);
  p.lineTo(3.5, 5);
  p.closeSubpath();
  return p;
}

QPainterPath eye() {
  QPainterPath outer;
  outer.moveTo(1, 12);
  outer.cubicTo(5, 4.5, 19, 4.5, 23, 12);
  outer.cubicTo(19, 19.5, 5, 19.5, 1, 12);
  outer.closeSubpath();
  QPainterPath hole;
  hole.addEllipse(QPointF(12, 12), 4.6, 4.6);
  QPainterPath pupil;
  pupil.addEllipse(QPointF(12, 12), 2.6, 2.6);
  // Cutting out the 4.6 disc and adding the 2.6 pupil back leaves a clear ring 2 units wide.
  return outer.subtracted(hole).united(pupil);
}

QPainterPath storefront() {
  QPainterPath p;
  p.addRoundedRect(QRectF(2, 3, 20, 6), 1.5, 1.5);
  p.addRect(QRectF(4, 10, 16, 11));
  QPainterPath door;
  door.addRect(QRectF(10, 14, 4, 7));
  return p.subtracted(door);
}

QPainterPath adminPanel() {
  QPainterPath p = person();
  QPainterPath gear;
  gear.addEllipse(QPointF(18.5, 18.5), 3.5, 3.5);
  // The disc overlaps the shoulders. united merges them, whereas addPath with the default odd-even
  // fill would leave the overlap empty.
  return p.united(gear);
}

QPainterPath pointOfSale() {
  QPainterPath p;
  p.addRoundedRect(QRectF(5, 2, 14, 8), 1.5, 1.5);
  p.addRoundedRect(QRectF(2, 12, 20, 10), 2, 2);
  QPainterPath screen;
  screen.addRect(QRectF(7, 4, 10, 4));
  return p.subtracted(screen);
}

QPainterPath outline(ShellIcon icon) {
  switch (icon) {
    case ShellIcon::person:
      return person();
    case ShellIcon::shield:
      return shield();
    case ShellIcon::eye:
      return eye();
    case ShellIcon::eyeOff: {
      // The slash is a closed band because painting uses no pen, and a bare line has no area to
      // fill.
      QPainterPath slash;
      slash.moveTo(3, 4.4);
      slash.lineTo(4.4, 3);
      slash.lineTo(21, 19.6);
      slash.lineTo(19.6, 21);
      slash.closeSubpath();
      return eye().united(slash);
    }
    case ShellIcon::storefront:
      return storefront();
    case ShellIcon::adminPanel:
      return adminPanel();
    case ShellIcon::pointOfSale:
      return pointOfSale();
  }
  return {};
}

}  // namespace

QPixmap shellIconPixmap(ShellIcon icon, const QColor& color, int size, qreal devicePixelRatio) {
  // Size is in logical pixels: 24 at a ratio of 1.5 gives 36 × 36 device pixels, still painted in
  // 24 × 24 coordinates.
  QPixmap pixmap(QSize(size, size) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  // A new pixmap starts with undefined content, so it must be cleared before painting.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 24.0, size / 24.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawPath(outline(icon));
  return pixmap;
}
