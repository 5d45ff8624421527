#pragma once
// The preference queues of the cloud mirror: one JSON object per queue,
// keyed by an id in decimal text. Steps on the queues run one at a time, so
// overlapping sends never lose each other's entries. UI thread only.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

namespace cloud_queue {

inline const QString kClosureReports = QStringLiteral("cloud_pending_closure_reports");
inline const QString kCashMovements = QStringLiteral("cloud_pending_cash_movements");
inline const QString kExpenseFlags = QStringLiteral("cloud_pending_personal_expense_flags");
inline const QString kVoidReversals = QStringLiteral("cloud_pending_void_reversals");

// Reads the queue (absent: "{}"), lets `change` edit it and writes it back
// when `change` answers true. Answers whether it was written; a failing
// store or an undecodable queue skips the step.
QCoro::Task<bool> edit(QString key, std::function<bool(nlohmann::ordered_json&)> change);
// Stores `entry` under `id`. Never fails.
QCoro::Task<void> save(QString key, QString id, nlohmann::ordered_json entry);
// Removes the entry of `id`; nothing is written when there is none. Never fails.
QCoro::Task<void> remove(QString key, QString id);

// Runs `send` for each entry in stored order, one after the other. An
// absent queue or exactly "{}" is not decoded. Fails when the store cannot
// be read, the queue is not a JSON object or `send` fails.
QCoro::Task<void> forEach(QString key,
                          std::function<QCoro::Task<void>(QString id, nlohmann::ordered_json entry)> send);

}  // namespace cloud_queue
