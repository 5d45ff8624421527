#pragma once
// Coroutines a test starts without awaiting them.
//
// `start` lets a task run while the test drives the screens or the clock; what
// it ends with is kept in state the coroutine owns (shared with the test), so a
// test that an ASSERT ends early, or a task that ends after the test, writes
// into nothing freed. Never hand a detached coroutine a pointer to a local.
//
//   auto opening = testing_support::start(showPermissionModal(ref(), role, marks));
//   ...
//   ASSERT_TRUE(waitUntil([&] { return opening->done; }));
//   EXPECT_FALSE(*opening->value);       // value: the task's result; error: what it threw
//
// `runTask` runs a coroutine to its end inside a nested event loop and hands
// back its value, rethrowing what it threw. (QCoro::waitFor hangs on an
// exception.)

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace testing_support {

// A task started now and watched by the test. A task of no value ends with `true`.
template <class T>
struct Running {
  bool done = false;
  std::optional<T> value;
  std::exception_ptr error;
  // A nested loop waiting for the end, quit when it comes (cleared when the loop goes).
  QPointer<QEventLoop> waiter;
};

namespace detail {
template <class T>
QCoro::Task<void> watch(QCoro::Task<T> task, std::shared_ptr<Running<T>> state) {
  try {
    T value = co_await std::move(task);
    state->value = std::move(value);
  } catch (...) {
    state->error = std::current_exception();
  }
  state->done = true;
  if (state->waiter) state->waiter->quit();
}

inline QCoro::Task<bool> voidAsBool(QCoro::Task<void> task) {
  co_await std::move(task);
  co_return true;
}
}  // namespace detail

template <class T>
std::shared_ptr<Running<T>> start(QCoro::Task<T> task) {
  auto state = std::make_shared<Running<T>>();
  // The watcher runs until the task's first suspension here; destroying its
  // handle does not stop it, it ends on its own and keeps `state` alive.
  QCoro::Task<void> watcher = detail::watch<T>(std::move(task), state);
  return state;
}

inline std::shared_ptr<Running<bool>> start(QCoro::Task<void> task) {
  return start<bool>(detail::voidAsBool(std::move(task)));
}

// Waits in a nested event loop for `running` to end; false after `timeoutMs` of real time.
template <class T>
bool waitForEnd(const std::shared_ptr<Running<T>>& running, int timeoutMs) {
  if (running->done) return true;
  QEventLoop loop;
  running->waiter = &loop;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  guard.start(timeoutMs);
  loop.exec();
  return running->done;
}

// `timeoutMs` is real time; tests that wait for virtual time advance the test clock instead.
template <class T>
T runTask(QCoro::Task<T> task, int timeoutMs = 20000) {
  const std::shared_ptr<Running<T>> running = start<T>(std::move(task));
  if (!waitForEnd(running, timeoutMs)) throw std::runtime_error("task did not finish in time");
  if (running->error) std::rethrow_exception(running->error);
  return std::move(*running->value);
}

inline void runTask(QCoro::Task<void> task, int timeoutMs = 20000) {
  runTask<bool>(detail::voidAsBool(std::move(task)), timeoutMs);
}

}  // namespace testing_support
