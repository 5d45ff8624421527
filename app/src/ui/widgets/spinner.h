#pragma once
// An indeterminate circular progress indicator: an arc that turns while the
// widget is shown. It turns on the time source's clock, as the routes'
// animations do, so under a test's virtual clock it paints only as often as
// that clock moves (in real time, a slow paint meant more frames to paint).
//
//   auto* busy = new Spinner(40, 4, AppTheme::current().scheme.primary, this);

#include "base/time/time_source.h"

#include <QColor>
#include <QWidget>

class Spinner : public QWidget {
public:
  Spinner(int size, qreal stroke, QColor color, QWidget* parent = nullptr);

  void setColor(QColor color);
  bool isSpinning() const { return ticks_.isActive(); }

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  TimerHandle ticks_;
  int angle_ = 0;
  qreal stroke_;
  QColor color_;
};
