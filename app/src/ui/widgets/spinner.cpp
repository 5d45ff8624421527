/*
 * Draws a turning arc whose repeating timer runs from the show event to the hide event, so a
 * hidden spinner causes no repaints.
 */
#include "ui/widgets/spinner.h"

#include <QPainter>

Spinner::Spinner(int size, qreal stroke, QColor color, QWidget* parent)
    : QWidget(parent), stroke_(stroke), color_(std::move(color)) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Spinner::setColor(QColor color) {
  color_ = std::move(color);
  update();
}

void Spinner::showEvent(QShowEvent*) {
  ticks_.cancel();
  // 12 degrees every 40 ms make a full turn in 1.2 seconds.
  ticks_ = TimeSource::current().repeating(40, this, [this] {
    angle_ = (angle_ + 12) % 360;
    update();
  });
}

void Spinner::hideEvent(QHideEvent*) { ticks_.cancel(); }

void Spinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color_, stroke_, Qt::SolidLine, Qt::RoundCap));
  const qreal inset = stroke_;
  // Angles are in sixteenths of a degree and grow anticlockwise, so the minus sign turns the arc
  // clockwise.
  painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -angle_ * 16, 270 * 16);
}
