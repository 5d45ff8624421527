/*
 * Turns each start request into a cancellable timer and supplies the real clock. One-shot,
 * repeating and sleep requests all pass through start, which wraps the callback in checks of the
 * shared control and the context object, then hands the wrapper to the backend's schedule. The
 * control is shared by the wrapper and the handles, so cancelling from a handle is seen when the
 * timer next fires.
 */
#include "base/time/time_source.h"

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <limits>

namespace {

// Atomic: the database workers stamp their rows with it.
std::atomic<TimeSource*> currentOverride{nullptr};

struct SleepAwaiter {
  TimeSource* source;
  qint64 ms;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) {
    // No context and no kept handle, so nothing here can cancel the wait: the coroutine resumes
    // only when the source fires.
    source->singleShot(ms, nullptr, [handle]() { handle.resume(); });
  }
  void await_resume() const noexcept {}
};

}  // namespace

void TimerHandle::cancel() {
  if (!control_ || !control_->active) return;
  // Cleared before stop runs, so a nested or second cancel returns at the check above.
  control_->active = false;
  if (auto stop = std::move(control_->stop)) stop();
}

TimerHandle TimeSource::singleShot(qint64 ms, QObject* context, std::function<void()> callback) {
  return start(ms, false, context, std::move(callback));
}

TimerHandle TimeSource::repeating(qint64 intervalMs, QObject* context, std::function<void()> callback) {
  return start(intervalMs, true, context, std::move(callback));
}

TimerHandle TimeSource::start(qint64 ms, bool repeat, QObject* context, std::function<void()> callback) {
  auto control = std::make_shared<TimerControl>();
  // Kept apart from the QPointer, which is null both for a destroyed context and for none given.
  const bool guarded = context != nullptr;
  QPointer<QObject> guard(context);
  // The backend's timer owns the control, so a dropped handle leaves the timer running.
  auto fire = [c = control, repeat, guarded, guard, callback = std::move(callback)]() {
    if (!c->active) return;
    if (guarded && !guard) {
      TimerHandle(c).cancel();
      return;
    }
    if (!repeat) {
      // Marked inactive before the callback, so isActive is already false inside it and a cancel
      // from there does nothing.
      c->active = false;
      c->stop = nullptr;
    }
    callback();
  };
  schedule(ms < 0 ? 0 : ms, repeat, control, std::move(fire));
  return TimerHandle(control);
}

QCoro::Task<void> TimeSource::sleep(qint64 ms) { co_await SleepAwaiter{this, ms}; }

TimeSource& TimeSource::system() {
  static SystemTimeSource source;
  return source;
}

TimeSource& TimeSource::current() {
  TimeSource* source = currentOverride.load();
  return source ? *source : system();
}

TimeSource* TimeSource::setCurrent(TimeSource* source) { return currentOverride.exchange(source); }

QDateTime SystemTimeSource::now() const { return QDateTime::currentDateTimeUtc(); }

QDateTime SystemTimeSource::localNow() const { return QDateTime::currentDateTime(); }

qint64 SystemTimeSource::nowMicrosSinceEpoch() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

qint64 SystemTimeSource::monotonicMs() const {
  // Starts on the first call, so readings count from then.
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}

void SystemTimeSource::schedule(qint64 ms, bool repeat, const std::shared_ptr<TimerControl>& control,
                                std::function<void()> fire) {
  auto* timer = new QTimer();
  timer->setSingleShot(!repeat);
  // A coarse timer may fire 5 % early or late, aligned to the clock: a
  // 500 ms pause could end after 475 ms. Waits end at their time; only short
  // repeating ticks may be aligned, and long ones (sync passes) must not drift.
  timer->setTimerType(!repeat || ms >= 2000 ? Qt::PreciseTimer : Qt::CoarseTimer);
  // Longer waits are cut to 2,147,483,647 ms, about 24.8 days, as a larger value does not fit an
  // int.
  const int interval = ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(ms);
  QPointer<QTimer> pointer(timer);
  control->stop = [pointer]() {
    if (pointer) {
      pointer->stop();
      pointer->deleteLater();
    }
  };
  QObject::connect(timer, &QTimer::timeout, timer, [timer, repeat, fire = std::move(fire)]() {
    // Deferred, because the timer is still emitting and its connection owns the lambda now
    // running.
    if (!repeat) timer->deleteLater();
    fire();
  });
  timer->start(interval);
}
