/*
 * Moves a value along an easing curve: restart sets the ends and the timer, and step reports each
 * new value until the target is reached.
 */
#include "ui/widgets/tween.h"

Tween::Tween(QObject* context, int durationMs, std::function<void(qreal)> onStep, qreal initial, QEasingCurve curve)
    : context_(context),
      durationMs_(durationMs),
      onStep_(std::move(onStep)),
      curve_(std::move(curve)),
      value_(initial),
      from_(initial),
      to_(initial) {}

void Tween::animateTo(qreal target) { restart(value_, target); }

void Tween::restart(qreal from, qreal target) {
  from_ = from;
  to_ = target;
  value_ = from;
  startedAt_ = TimeSource::current().monotonicMs();
  tick_.cancel();
  // With no way to go, the value is still reported once and no timer starts.
  if (from_ == to_) {
    onStep_(value_);
    return;
  }
  tick_ = TimeSource::current().repeating(16, context_, [this] { step(); });
  onStep_(value_);
}

void Tween::step() {
  const qint64 elapsed = TimeSource::current().monotonicMs() - startedAt_;
  // Progress comes from the clock and not from counting ticks, so late ticks do not stretch the
  // duration: 30 of 120 ms is 0.25.
  const qreal t = durationMs_ <= 0 ? 1.0 : std::min<qreal>(1.0, qreal(elapsed) / durationMs_);
  value_ = from_ + (to_ - from_) * curve_.valueForProgress(t);
  if (t >= 1.0) {
    value_ = to_;
    tick_.cancel();
  }
  onStep_(value_);
}
