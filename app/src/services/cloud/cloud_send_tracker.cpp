/*
 * Keeps a record of each register send in flight and lets the exit wait for them under a time cap.
 * track() files a completion under a fresh number and returns the step that ends it.
 * flushPending() copies the completions present at that moment, so sends tracked later are not
 * waited for. Both sides hold completions by shared pointer, so either may end first.
 */
#include "services/cloud/cloud_send_tracker.h"

#include <coroutine>
#include <map>
#include <vector>

#include "base/async/within.h"
#include "base/time/time_source.h"
#include "services/cloud/service_calls.h"
#include "services/log/local_log_service.h"

namespace {

constexpr qint64 kFlushLimitMs = 8000;

// One register send in flight; the exit waits for it.
struct Completion {
  bool done = false;
  std::vector<std::coroutine_handle<>> waiters;
};

// Holds a plain pointer: GCC 12 can destroy a co_await operand twice.
struct CompletionAwaiter {
  Completion* completion;
  bool await_ready() const noexcept { return completion->done; }
  void await_suspend(std::coroutine_handle<> h) { completion->waiters.push_back(h); }
  void await_resume() const noexcept {}
};

QCoro::Task<void> waitAll(std::vector<std::shared_ptr<Completion>> sends) {
  // A send that has already ended does not suspend, so the whole wait lasts as long as the slowest
  // send, not their sum.
  for (const auto& send : sends) {
    CompletionAwaiter wait{send.get()};
    co_await wait;
  }
}

QCoro::Task<void> waitCapped(std::vector<std::shared_ptr<Completion>> sends) {
  if (sends.empty()) co_return;
  LocalLogService::log(QStringLiteral("☁️ Esperando %1 envío(s) de caja antes de salir…").arg(sends.size()));
  auto wait = waitAll(std::move(sends));
  auto capped = withinVoid(std::move(wait), kFlushLimitMs, TimeSource::current());
  co_await std::move(capped);
}

}  // namespace

struct CloudSendTracker::State {
  ServiceCalls calls;
  int next = 0;
  std::map<int, std::shared_ptr<Completion>> sends;
};

CloudSendTracker::CloudSendTracker(ServiceCalls calls) : state_(std::make_shared<State>(State{calls, 0, {}})) {}

std::function<void()> CloudSendTracker::track() const {
  const int id = ++state_->next;
  auto completion = std::make_shared<Completion>();
  state_->sends[id] = completion;
  // A second run returns at once because done is already set. The waiters are moved out before the
  // loop, so code they resume cannot disturb the list being walked.
  return [state = state_, id, completion] {
    if (completion->done) return;
    completion->done = true;
    state->sends.erase(id);
    std::vector<std::coroutine_handle<>> waiters = std::move(completion->waiters);
    for (auto h : waiters) h.resume();
  };
}

int CloudSendTracker::pendingSends() const { return int(state_->sends.size()); }

QCoro::Task<void> CloudSendTracker::flushPending() const {
  state_->calls.note(QStringLiteral("CloudSyncService::flushPending"));
  std::vector<std::shared_ptr<Completion>> sends;
  for (const auto& [id, send] : state_->sends) sends.push_back(send);
  return waitCapped(std::move(sends));
}
