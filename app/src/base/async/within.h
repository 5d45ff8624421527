#pragma once
// Waits for a task at most a given time of a TimeSource. The task keeps
// running after the time is up (its result is then dropped); only the waiting
// stops.
//
//   std::optional<AvailableUpdate> u = co_await within(std::move(check), 5000, time);  // none: too slow
//   bool finished = co_await withinVoid(sends.flushPending(), 8000, time);
//
// An exception of the task within the time is rethrown to the waiter.

#include "base/time/time_source.h"

#include <QCoro/QCoroTask>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace within_detail {

template <class T>
struct Race {
  bool done = false;
  bool timedOut = false;
  std::optional<T> value;
  std::exception_ptr error;
  std::coroutine_handle<> waiter;
  TimerHandle timer;
  std::shared_ptr<Race> self;  // kept by the running task until it ends

  void finish() {
    done = true;
    timer.cancel();
    if (auto h = std::exchange(waiter, {})) h.resume();
  }
};

// Holds a plain pointer: GCC 12 can destroy a co_await operand twice, so the
// operand must own nothing.
template <class T>
struct RaceAwaiter {
  Race<T>* race;
  bool await_ready() const noexcept { return race->done; }
  void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
  void await_resume() const noexcept {}
};

// Takes a plain pointer: the race keeps itself alive through `self` until
// this ends (a shared_ptr parameter of a task nobody awaits was seen dropped
// early under GCC 12).
template <class T>
QCoro::Task<void> feed(Race<T>* racePtr, QCoro::Task<T> task) {
  std::optional<T> value;
  std::exception_ptr error;
  try {
    value.emplace(co_await std::move(task));
  } catch (...) {
    error = std::current_exception();
  }
  std::shared_ptr<Race<T>> race = std::move(racePtr->self);
  if (race->done) co_return;
  race->value = std::move(value);
  race->error = error;
  race->finish();
}

inline QCoro::Task<bool> asBool(QCoro::Task<void> task) {
  co_await std::move(task);
  co_return true;
}

}  // namespace within_detail

template <class T>
QCoro::Task<std::optional<T>> within(QCoro::Task<T> task, qint64 ms, TimeSource& time) {
  auto race = std::make_shared<within_detail::Race<T>>();
  race->timer = time.singleShot(ms, nullptr, [race] {
    if (race->done) return;
    race->timedOut = true;
    race->finish();
  });
  race->self = race;
  within_detail::feed<T>(race.get(), std::move(task));  // runs on; frees itself when done
  within_detail::RaceAwaiter<T> wait{race.get()};
  co_await wait;
  if (race->error) std::rethrow_exception(race->error);
  co_return std::move(race->value);
}

// True when the task finished within the time.
inline QCoro::Task<bool> withinVoid(QCoro::Task<void> task, qint64 ms, TimeSource& time) {
  QCoro::Task<bool> finished = within_detail::asBool(std::move(task));
  QCoro::Task<std::optional<bool>> capped = within<bool>(std::move(finished), ms, time);
  std::optional<bool> r = co_await std::move(capped);
  co_return r.has_value();
}
