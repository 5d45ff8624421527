#pragma once
// A lock for coroutines on the UI thread: steps that read, change and write
// across waits run one at a time. Never hold it across a network call.
//
//   static AsyncLock lock;
//   co_await lock.acquire();
//   AsyncLock::Guard guard(lock);   // released at the end of the scope

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <deque>

class AsyncLock {
public:
  // Holds a plain pointer: GCC 12 can destroy a co_await operand twice.
  struct Awaiter {
    AsyncLock* lock;
    bool await_ready() const noexcept {
      if (lock->held_) return false;
      lock->held_ = true;
      return true;
    }
    void await_suspend(std::coroutine_handle<> h) { lock->waiters_.push_back(h); }
    void await_resume() const noexcept {}
  };

  // Releases the lock it was given (taken with acquire()) when it goes.
  class Guard {
  public:
    explicit Guard(AsyncLock& lock) : lock_(&lock) {}
    ~Guard() { lock_->release(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

  private:
    AsyncLock* lock_;
  };

  Awaiter acquire() { return Awaiter{this}; }
  bool isHeld() const { return held_; }

  // Hands the lock to the next waiter, resumed on the next turn of the loop.
  void release() {
    if (waiters_.empty()) {
      held_ = false;
      return;
    }
    const std::coroutine_handle<> next = waiters_.front();
    waiters_.pop_front();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
  }

private:
  bool held_ = false;
  std::deque<std::coroutine_handle<>> waiters_;
};
