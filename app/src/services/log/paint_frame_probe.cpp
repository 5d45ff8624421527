#include "services/log/paint_frame_probe.h"

#include <QEvent>
#include <chrono>

namespace {
qint64 steadyMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

PaintFrameProbe::PaintFrameProbe(QObject* target, Sink sink, MonotonicUs clock)
    : QObject(target), target_(target), sink_(std::move(sink)), clock_(clock ? std::move(clock) : steadyMicros) {
  if (target) target->installEventFilter(this);
}

PaintFrameProbe::~PaintFrameProbe() {
  if (target_) target_->removeEventFilter(this);
}

bool PaintFrameProbe::eventFilter(QObject* watched, QEvent* event) {
  if (watched != target_) return false;
  const QEvent::Type type = event->type();
  if (depth_ > 0) {
    // Inside the repaint we are timing: only note when painting begins.
    if (type == QEvent::Paint && firstPaintUs_ < 0) firstPaintUs_ = clock_();
    return false;
  }
  if (type != QEvent::UpdateRequest && type != QEvent::Paint) return false;

  // Deliver the event here so its end can be timed; returning true keeps Qt
  // from delivering it a second time.
  const qint64 start = clock_();
  firstPaintUs_ = type == QEvent::Paint ? start : -1;
  ++depth_;
  watched->event(event);
  --depth_;
  const qint64 end = clock_();
  const qint64 rasterStart = firstPaintUs_ >= 0 ? firstPaintUs_ : start;
  firstPaintUs_ = -1;
  if (sink_) sink_(PerfFrameTiming{start, start, rasterStart, rasterStart, end});
  return true;
}

#include "moc_paint_frame_probe.cpp"
