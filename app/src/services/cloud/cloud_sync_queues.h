#pragma once
// The preference queues of the cloud mirror: one JSON object per queue,
// keyed by an id in decimal text. Steps on the queues of one CloudSyncQueues
// (and its copies, which share its lock) run one at a time, so overlapping
// sends never lose each other's entries. UI thread only.
//
//   CloudSyncQueues queues = ref.read(cloudSyncQueuesProvider);
//   co_await queues.save(cloud_queue::kCashMovements, id, entry);

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

class AsyncLock;

namespace cloud_queue {

inline const QString kClosureReports = QStringLiteral("cloud_pending_closure_reports");
inline const QString kCashMovements = QStringLiteral("cloud_pending_cash_movements");
inline const QString kExpenseFlags = QStringLiteral("cloud_pending_personal_expense_flags");
inline const QString kVoidReversals = QStringLiteral("cloud_pending_void_reversals");

// Log text when a queue's text cannot be decoded: %1 the key, %2 the key it
// was kept under ("<key>_danado_<ms since epoch>").
inline const QString kDamagedQueue =
    QStringLiteral("⚠️ [Nube] La cola pendiente %1 estaba dañada: se guardó aparte como %2 y empieza vacía");

}  // namespace cloud_queue

class CloudSyncQueues {
public:
  using Change = std::function<bool(nlohmann::ordered_json&)>;
  using Send = std::function<QCoro::Task<void>(QString id, nlohmann::ordered_json entry)>;

  CloudSyncQueues();

  // Reads the queue (absent: "{}"), lets `change` edit it and writes it back
  // when `change` answers true. Answers whether it was written; a failing
  // store skips the step. A queue that cannot be decoded is set aside (kept
  // under a new key, logged) and `change` edits an empty one.
  QCoro::Task<bool> edit(QString key, Change change) const;
  // Stores `entry` under `id`. Never fails.
  QCoro::Task<void> save(QString key, QString id, nlohmann::ordered_json entry) const;
  // Removes the entry of `id`; nothing is written when there is none. Never fails.
  QCoro::Task<void> remove(QString key, QString id) const;

  // Runs `send` for each entry in stored order, one after the other. An
  // absent queue or exactly "{}" is not decoded; a queue that cannot be decoded
  // is set aside as in edit() and nothing is sent. Every entry is tried; fails
  // with the first failure of `send`, or when the store cannot be read.
  QCoro::Task<void> forEach(QString key, Send send) const;

private:
  // Shared by the copies and held by the steps running, which may outlive them.
  std::shared_ptr<AsyncLock> lock_;
};
