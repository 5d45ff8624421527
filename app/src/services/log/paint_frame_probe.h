#pragma once
// Frame timing of a widget window from its paint events. Installed as an event
// filter on the main window: a repaint of the window (its UpdateRequest, or a
// Paint outside one) is one frame; "build" runs from the start of the repaint
// to the first paint the window receives, "raster" from there to the end of
// painting and flushing. Each finished frame goes to the sink.

#include "services/log/perf_log_service.h"

#include <QObject>
#include <QPointer>
#include <functional>

class PaintFrameProbe : public QObject {
  Q_OBJECT
public:
  using Sink = std::function<void(const PerfFrameTiming&)>;
  using MonotonicUs = std::function<qint64()>;

  // Watches `target` (parent of the probe, so it goes with the window).
  // `clock` defaults to a steady clock in microseconds.
  PaintFrameProbe(QObject* target, Sink sink, MonotonicUs clock = {});
  ~PaintFrameProbe() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<QObject> target_;
  Sink sink_;
  MonotonicUs clock_;
  int depth_ = 0;
  qint64 firstPaintUs_ = -1;
};
