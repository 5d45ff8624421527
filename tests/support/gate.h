#pragma once
// A point a coroutine waits at until the test lets it go. `release` resumes
// the waiter at once, so what it does up to its next suspension has happened
// when `release` returns.

#include <coroutine>
#include <utility>

namespace testing_support {

struct Gate {
  std::coroutine_handle<> waiter;
  bool open = false;
  bool waiting() const { return bool(waiter); }
  void release() {
    open = true;
    if (auto h = std::exchange(waiter, {})) h.resume();
  }
  struct Awaiter {
    Gate* gate;
    bool await_ready() const noexcept { return gate->open; }
    void await_suspend(std::coroutine_handle<> h) noexcept { gate->waiter = h; }
    void await_resume() const noexcept {}
  };
  Awaiter wait() { return Awaiter{this}; }
};

}  // namespace testing_support
