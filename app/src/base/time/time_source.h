#pragma once
// One source for the clock, sleeps and timers, so time can be driven by tests.
// Code that waits or schedules takes a `TimeSource&` (or reads
// `TimeSource::current()` where it has no natural owner); the app runs on
// `TimeSource::system()`, tests on a VirtualTimeSource they advance.
//
//   co_await time.sleep(500);
//   TimerHandle t = time.repeating(300'000, this, [this] { runUploadPass(); });
//   t.cancel();
//
// Everything runs on the UI thread, except current() and now(), which the
// database workers read to stamp rows.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <coroutine>
#include <functional>
#include <memory>

class QObject;

// Shared control block of one started timer.
struct TimerControl {
  bool active = true;
  std::function<void()> stop;  // releases the backend's timer; set by the source
};

// Cancel handle of a started timer. Copies refer to the same timer; dropping a
// handle does not cancel it (keep one and cancel it, or pass a context object).
class TimerHandle {
public:
  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<TimerControl> control) : control_(std::move(control)) {}

  // Stops the timer; its callback will not run again. Safe to call twice.
  void cancel();
  // True until a single-shot timer fired or the timer was cancelled.
  bool isActive() const { return control_ && control_->active; }

private:
  std::shared_ptr<TimerControl> control_;
};

class TimeSource {
public:
  virtual ~TimeSource() = default;

  virtual QDateTime now() const = 0;       // UTC
  virtual QDateTime localNow() const = 0;  // local time zone
  virtual qint64 monotonicMs() const = 0;  // never jumps; only differences mean something
  qint64 nowMsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
  // The wall clock in microseconds since the epoch, for the log's timestamps.
  // A source without a finer clock answers whole milliseconds.
  virtual qint64 nowMicrosSinceEpoch() const { return nowMsSinceEpoch() * 1000; }

  // Runs `callback` once after `ms`. With a `context`, the callback is skipped
  // (and the timer released) once the context object is destroyed.
  TimerHandle singleShot(qint64 ms, QObject* context, std::function<void()> callback);
  // Runs `callback` every `intervalMs` (first run one interval from now).
  TimerHandle repeating(qint64 intervalMs, QObject* context, std::function<void()> callback);

  // Completes after `ms`, letting other work run meanwhile.
  QCoro::Task<void> sleep(qint64 ms);

  // The real clock and timers of the process.
  static TimeSource& system();
  // The source for code without an owner to inject one: system() unless a test
  // replaced it with setCurrent (nullptr restores system()). Database workers
  // read it too. setCurrent answers the source it replaced (nullptr: system()).
  static TimeSource& current();
  static TimeSource* setCurrent(TimeSource* source);

protected:
  // Starts a backend timer. The source calls `fire` each time it is due (for a
  // single-shot timer it marks the control inactive first) and sets
  // `control->stop` so that cancel() releases it.
  virtual void schedule(qint64 ms, bool repeat, const std::shared_ptr<TimerControl>& control,
                        std::function<void()> fire) = 0;

private:
  TimerHandle start(qint64 ms, bool repeat, QObject* context, std::function<void()> callback);
};

class SystemTimeSource : public TimeSource {
public:
  QDateTime now() const override;
  QDateTime localNow() const override;
  qint64 nowMicrosSinceEpoch() const override;
  qint64 monotonicMs() const override;

protected:
  void schedule(qint64 ms, bool repeat, const std::shared_ptr<TimerControl>& control,
                std::function<void()> fire) override;
};
