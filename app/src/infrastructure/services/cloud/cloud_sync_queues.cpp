#include "infrastructure/services/cloud/cloud_sync_queues.h"

#include <coroutine>
#include <deque>
#include <stdexcept>

#include "infrastructure/services/preferences/safe_shared_preferences.h"

using nlohmann::ordered_json;

namespace cloud_queue {

namespace {

// Queue steps read, change and write across waits of the preferences
// service: one step at a time.
struct StepLock {
  bool held = false;
  std::deque<std::coroutine_handle<>> waiters;
};

StepLock& stepLock() {
  static StepLock lock;
  return lock;
}

// Holds a plain pointer: GCC 12 can destroy a co_await operand twice.
struct LockAwaiter {
  StepLock* lock;
  bool await_ready() const noexcept {
    if (lock->held) return false;
    lock->held = true;
    return true;
  }
  void await_suspend(std::coroutine_handle<> h) { lock->waiters.push_back(h); }
  void await_resume() const noexcept {}
};

// Hands the lock to the next waiter, which keeps it held.
void unlock() {
  StepLock& lock = stepLock();
  if (lock.waiters.empty()) {
    lock.held = false;
    return;
  }
  const std::coroutine_handle<> next = lock.waiters.front();
  lock.waiters.pop_front();
  next.resume();
}

ordered_json decode(const QString& text) {
  ordered_json queue = ordered_json::parse(text.toStdString());
  if (!queue.is_object()) throw std::runtime_error("la cola no es un objeto JSON");
  return queue;
}

QCoro::Task<std::optional<QString>> readText(QString key) {
  auto open = SafeSharedPreferences::getInstance();
  const SharedPreferencesInstance prefs = co_await std::move(open);
  const QVariant stored = prefs.values.value(key);
  if (!stored.isValid() || stored.isNull()) co_return std::nullopt;
  const QString text = stored.toString();
  co_return text;
}

}  // namespace

QCoro::Task<bool> edit(QString key, std::function<bool(ordered_json&)> change) {
  LockAwaiter wait{&stepLock()};
  co_await wait;
  bool written = false;
  try {
    auto open = SafeSharedPreferences::getInstance();
    const SharedPreferencesInstance prefs = co_await std::move(open);
    const QVariant stored = prefs.values.value(key);
    ordered_json queue = stored.isValid() && !stored.isNull() ? decode(stored.toString()) : ordered_json::object();
    if (change(queue)) {
      auto write = prefs.store.setString(key, QString::fromStdString(queue.dump()));
      co_await std::move(write);
      written = true;
    }
  } catch (...) {
    // A queue step never fails its send; the entry is simply not changed.
  }
  unlock();
  co_return written;
}

QCoro::Task<void> save(QString key, QString id, ordered_json entry) {
  auto step = edit(key, [id, entry](ordered_json& queue) {
    queue[id.toStdString()] = entry;
    return true;
  });
  co_await std::move(step);
}

QCoro::Task<void> remove(QString key, QString id) {
  auto step = edit(key, [id](ordered_json& queue) { return queue.erase(id.toStdString()) > 0; });
  co_await std::move(step);
}

QCoro::Task<void> forEach(QString key, std::function<QCoro::Task<void>(QString id, ordered_json entry)> send) {
  auto read = readText(key);
  const std::optional<QString> text = co_await std::move(read);
  if (!text || *text == QLatin1String("{}")) co_return;
  const ordered_json queue = decode(*text);
  for (const auto& [id, entry] : queue.items()) {
    auto task = send(QString::fromStdString(id), entry);
    co_await std::move(task);
  }
}

}  // namespace cloud_queue
