/*
 * Keeps each queue as JSON text under one preference key. save() and remove() are small callbacks
 * given to edit(), which loads, decodes, changes and stores the queue while holding stepLock().
 * forEach() takes no lock and works on its own decoded copy, so a send may itself call save() or
 * remove() without a deadlock.
 */
#include "infrastructure/services/cloud/cloud_sync_queues.h"

#include <stdexcept>

#include "core/async/async_lock.h"

#include "infrastructure/services/preferences/safe_shared_preferences.h"

using nlohmann::ordered_json;

namespace cloud_queue {

namespace {

// Queue steps read, change and write across waits of the preferences
// service: one step at a time.
AsyncLock& stepLock() {
  static AsyncLock lock;
  return lock;
}

ordered_json decode(const QString& text) {
  ordered_json queue = ordered_json::parse(text.toStdString());
  // Valid JSON such as an array is refused too, since the steps address entries by key.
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
  // Taken before the try block: whatever fails after this point is caught below, so the release is
  // reached on each path and the next step can run.
  co_await stepLock().acquire();
  bool written = false;
  try {
    auto open = SafeSharedPreferences::getInstance();
    const SharedPreferencesInstance prefs = co_await std::move(open);
    const QVariant stored = prefs.values.value(key);
    // Text that cannot be decoded throws here, before any write, so the stored value stays as it
    // was.
    ordered_json queue = stored.isValid() && !stored.isNull() ? decode(stored.toString()) : ordered_json::object();
    if (change(queue)) {
      auto write = prefs.store.setString(key, QString::fromStdString(queue.dump()));
      co_await std::move(write);
      written = true;
    }
  } catch (...) {
    // A queue step never fails its send; the entry is simply not changed.
  }
  stepLock().release();
  co_return written;
}

QCoro::Task<void> save(QString key, QString id, ordered_json entry) {
  auto step = edit(key, [id, entry](ordered_json& queue) {
    // An id already in the queue gets its new entry in the old place, so saving again does not
    // change the sending order.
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
  // "{}" is what edit() stores once the last entry is removed.
  if (!text || *text == QLatin1String("{}")) co_return;
  const ordered_json queue = decode(*text);
  // Entries saved while this loop runs wait for the next call. A send that throws ends the loop,
  // and the entries after it are not tried.
  for (const auto& [id, entry] : queue.items()) {
    auto task = send(QString::fromStdString(id), entry);
    co_await std::move(task);
  }
}

}  // namespace cloud_queue
