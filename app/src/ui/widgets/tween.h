#pragma once
// A value that moves from where it is to a target over a duration, on the
// TimeSource (so tests drive it with a virtual clock). Each step hands the
// current value to `onStep`; a new target starts from the value shown.
//
//   Tween scale(this, 120, [this](qreal v) { scale_ = v; update(); });
//   scale.animateTo(0.92);

#include "base/time/time_source.h"

#include <QEasingCurve>
#include <QObject>
#include <functional>

class Tween {
public:
  Tween(QObject* context, int durationMs, std::function<void(qreal)> onStep, qreal initial = 0.0,
        QEasingCurve curve = QEasingCurve::OutCubic);

  void animateTo(qreal target);
  // Starts again from `from` (a content change that slides in anew).
  void restart(qreal from, qreal target);
  qreal value() const { return value_; }
  qreal target() const { return to_; }
  bool isRunning() const { return tick_.isActive(); }

private:
  void step();

  QObject* context_;
  int durationMs_;
  std::function<void(qreal)> onStep_;
  QEasingCurve curve_;
  qreal value_;
  qreal from_;
  qreal to_;
  qint64 startedAt_ = 0;
  TimerHandle tick_;
};
