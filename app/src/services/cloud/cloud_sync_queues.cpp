#include "services/cloud/cloud_sync_queues.h"

#include <QDateTime>
#include <engine/outside_json.h>
#include <exception>
#include <stdexcept>

#include "base/async/async_lock.h"
#include "base/time/time_source.h"

#include "services/log/local_log_service.h"
#include "services/settings/safe_shared_preferences.h"

using nlohmann::ordered_json;

namespace {

using cloud_queue::kDamagedQueue;

// Answers the Spanish reason when the text is not a queue.
std::optional<QString> decode(const QString& text, ordered_json& queue) {
  try {
    const QByteArray bytes = text.toUtf8();
    queue = outside_json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
  } catch (const outside_json::Error& e) {
    return QString::fromUtf8(e.what());
  }
  if (!queue.is_object()) return QStringLiteral("El contenido no es un objeto JSON.");
  return std::nullopt;
}

// A damaged queue would drop every entry sent after it: its text is kept
// under a new key for the support team and the queue starts again empty.
// Called with the step lock held.
QCoro::Task<void> setAside(Preferences store, QString key, QString text, QString reason) {
  const QString asideKey = key + QStringLiteral("_danado_") + QString::number(TimeSource::current().nowMsSinceEpoch());
  auto keep = store.setString(asideKey, text);
  co_await std::move(keep);
  auto drop = store.remove(key);
  co_await std::move(drop);
  LocalLogService::log(kDamagedQueue.arg(key, asideKey), reason);
}

QCoro::Task<std::optional<QString>> readText(QString key) {
  auto open = SafeSharedPreferences::getInstance();
  const SharedPreferencesInstance prefs = co_await std::move(open);
  const QVariant stored = prefs.values.value(key);
  if (!stored.isValid() || stored.isNull()) co_return std::nullopt;
  const QString text = stored.toString();
  co_return text;
}

// Queue steps read, change and write across waits of the preferences
// service: one step at a time, under `lock`.
QCoro::Task<bool> editQueue(std::shared_ptr<AsyncLock> lock, QString key, CloudSyncQueues::Change change) {
  co_await lock->acquire();
  bool written = false;
  try {
    auto open = SafeSharedPreferences::getInstance();
    const SharedPreferencesInstance prefs = co_await std::move(open);
    const QVariant stored = prefs.values.value(key);
    ordered_json queue = ordered_json::object();
    if (stored.isValid() && !stored.isNull()) {
      if (const auto damaged = decode(stored.toString(), queue)) {
        auto aside = setAside(prefs.store, key, stored.toString(), *damaged);
        co_await std::move(aside);
        queue = ordered_json::object();
      }
    }
    if (change(queue)) {
      auto write = prefs.store.setString(key, QString::fromStdString(queue.dump()));
      co_await std::move(write);
      written = true;
    }
  } catch (...) {
    // A queue step never fails its send; the entry is simply not changed.
  }
  lock->release();
  co_return written;
}

QCoro::Task<void> saveEntry(std::shared_ptr<AsyncLock> lock, QString key, QString id, ordered_json entry) {
  auto step = editQueue(std::move(lock), key, [id, entry](ordered_json& queue) {
    queue[id.toStdString()] = entry;
    return true;
  });
  co_await std::move(step);
}

QCoro::Task<void> removeEntry(std::shared_ptr<AsyncLock> lock, QString key, QString id) {
  auto step = editQueue(std::move(lock), key, [id](ordered_json& queue) { return queue.erase(id.toStdString()) > 0; });
  co_await std::move(step);
}

QCoro::Task<void> forEachEntry(std::shared_ptr<AsyncLock> lock, QString key, CloudSyncQueues::Send send) {
  auto read = readText(key);
  const std::optional<QString> text = co_await std::move(read);
  if (!text || *text == QLatin1String("{}")) co_return;
  ordered_json queue;
  if (decode(*text, queue)) {
    // Set aside under the lock, unless a step replaced the text meanwhile.
    co_await lock->acquire();
    try {
      auto open = SafeSharedPreferences::getInstance();
      const SharedPreferencesInstance prefs = co_await std::move(open);
      const QVariant stored = prefs.values.value(key);
      ordered_json again;
      std::optional<QString> damaged;
      if (stored.isValid() && !stored.isNull()) damaged = decode(stored.toString(), again);
      if (damaged) {
        auto aside = setAside(prefs.store, key, stored.toString(), *damaged);
        co_await std::move(aside);
      }
    } catch (...) {
      lock->release();
      throw;
    }
    lock->release();
    co_return;
  }
  // One entry that fails does not hold back the others; the first failure
  // is reported once all were tried.
  std::exception_ptr first;
  for (const auto& [id, entry] : queue.items()) {
    try {
      auto task = send(QString::fromStdString(id), entry);
      co_await std::move(task);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace

CloudSyncQueues::CloudSyncQueues() : lock_(std::make_shared<AsyncLock>()) {}

QCoro::Task<bool> CloudSyncQueues::edit(QString key, Change change) const {
  return editQueue(lock_, std::move(key), std::move(change));
}

QCoro::Task<void> CloudSyncQueues::save(QString key, QString id, ordered_json entry) const {
  return saveEntry(lock_, std::move(key), std::move(id), std::move(entry));
}

QCoro::Task<void> CloudSyncQueues::remove(QString key, QString id) const {
  return removeEntry(lock_, std::move(key), std::move(id));
}

QCoro::Task<void> CloudSyncQueues::forEach(QString key, Send send) const {
  return forEachEntry(lock_, std::move(key), std::move(send));
}
