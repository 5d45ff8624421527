#pragma once
// One run of an operation shared by everyone who asks while it runs: the
// first caller starts it, later callers wait for the same result, and the
// next call after it ended starts a new run. UI thread only. The operation
// must not throw (its callers answer a value for a failure).
//
//   SharedOperation<std::optional<QString>> refresh;   // a member of what shares it
//   auto task = state->refresh.run([state] { return doRefresh(state); }, state);
//   std::optional<QString> token = co_await std::move(task);

#include <QCoro/QCoroTask>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/async/detach.h"

template <class T>
class SharedOperation {
public:
  bool isRunning() const { return current_ != nullptr; }

  // `owner` keeps what holds this operation alive until the run ends.
  QCoro::Task<T> run(std::function<QCoro::Task<T>()> start, std::shared_ptr<const void> owner) {
    std::shared_ptr<Run> run = current_;
    if (!run) {
      run = std::make_shared<Run>();
      current_ = run;
      detach(drive(this, std::move(owner), run, start()), QStringLiteral("SharedOperation"));
    }
    return wait(run);
  }

private:
  struct Run {
    bool done = false;
    std::optional<T> value;
    std::vector<std::coroutine_handle<>> waiters;
  };

  // Holds a plain pointer: GCC 12 can destroy a co_await operand twice.
  struct Awaiter {
    Run* run;
    bool await_ready() const noexcept { return run->done; }
    void await_suspend(std::coroutine_handle<> h) { run->waiters.push_back(h); }
    void await_resume() const noexcept {}
  };

  static QCoro::Task<T> wait(std::shared_ptr<Run> run) {
    Awaiter awaiter{run.get()};
    co_await awaiter;
    T value = *run->value;
    co_return value;
  }

  // `keep` holds what holds `owner`, so the plain pointer stays valid.
  static QCoro::Task<void> drive(SharedOperation* owner, [[maybe_unused]] std::shared_ptr<const void> keep,
                                 std::shared_ptr<Run> run, QCoro::Task<T> task) {
    T value = co_await std::move(task);
    run->value = std::move(value);
    run->done = true;
    if (owner->current_ == run) owner->current_.reset();
    std::vector<std::coroutine_handle<>> waiters = std::move(run->waiters);
    for (auto h : waiters) h.resume();
  }

  std::shared_ptr<Run> current_;
};
