#pragma once
// A clock that moves only when told to. advance(ms) fires every timer that
// falls due within the step, in order of due time (ties in the order they were
// started), and resumes sleeping coroutines synchronously, so a test can run a
// 180-second timeout in no real time.
//
//   VirtualTimeSource time;            // 2026-01-15 09:00:00 local time
//   auto task = service.waitForExpiry(time);
//   time.advance(180'000);

#include "base/time/time_source.h"

#include <map>
#include <memory>

class VirtualTimeSource : public TimeSource {
public:
  // Starts at `start` (default: 2026-01-15 09:00:00 local time) with the
  // monotonic clock at 0.
  explicit VirtualTimeSource(QDateTime start = defaultStart());

  QDateTime now() const override;
  QDateTime localNow() const override;
  qint64 monotonicMs() const override { return monotonicMs_; }

  // Moves time forward by `ms` (>= 0), firing what falls due on the way. Work
  // that a callback starts and that waits for real events (channel replies,
  // database units) needs the event loop to run afterwards.
  void advance(qint64 ms);
  // Advances to the next due timer and fires it; false when none is pending.
  bool advanceToNext();
  // Sets the wall clock (not the monotonic one) without firing anything, as
  // when the user changes the system time.
  void setNow(const QDateTime& wallClock);

  int pendingTimers() const { return int(timers_->size()); }
  // Milliseconds until the next timer is due, or -1 when none is pending.
  qint64 msUntilNextTimer() const;

  static QDateTime defaultStart();

protected:
  void schedule(qint64 ms, bool repeat, const std::shared_ptr<TimerControl>& control,
                std::function<void()> fire) override;

private:
  struct Entry {
    qint64 due;  // monotonic ms
    qint64 intervalMs;
    bool repeat;
    std::function<void()> fire;
  };
  using Timers = std::map<quint64, Entry>;  // by start order

  bool fireNextDueBy(qint64 limit);

  qint64 wallOffsetMs_;  // wall clock = wallOffsetMs_ + monotonicMs_
  qint64 monotonicMs_ = 0;
  quint64 nextId_ = 0;
  // Shared so that a handle outliving this source cancels harmlessly.
  std::shared_ptr<Timers> timers_ = std::make_shared<Timers>();
};
