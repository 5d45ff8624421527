#pragma once
// Mirrors the register's life into its closing document: openings, cash
// movements, personal-expense marks and closing reports, then tells the
// mobile app that the register was closed. Started by the register without
// waiting; none fails towards the caller. Movements, marks and reports are
// first stored in their preference queue and leave it once the cloud
// accepted them (the upload pass resends the rest; the exit waits for sends
// in flight); openings are sent once. Copies share their state; a send may
// outlive them. UI thread only. Every call is also noted to the clients' ServiceCalls.
//
//   detach(ref.read(cloudRegisterSyncProvider).syncClosureOpened(businessId, closureId, amount), "…");

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "services/cloud/cloud_send_tracker.h"
#include "services/cloud/cloud_session.h"
#include "services/cloud/cloud_sync_queues.h"

class CloudRegisterSync {
public:
  // Writes through `session`, queues in `queues` and counts its sends in `sends`.
  CloudRegisterSync(CloudSession session, CloudSyncQueues queues, CloudSendTracker sends);

  QCoro::Task<void> syncClosureOpened(QString businessId, qint64 closureId, double openingAmount) const;
  // `at` is when the movement was recorded (none: now).
  QCoro::Task<void> syncCashMovement(QString businessId, qint64 closureId, std::optional<QString> description,
                                     QString methodName, qint64 movementId, bool personalExpense, double amount,
                                     QString type, QString userName, std::optional<QDateTime> at = std::nullopt) const;
  QCoro::Task<void> syncPersonalExpenseFlag(QString businessId, qint64 closureId, qint64 movementId,
                                            bool personalExpense) const;
  QCoro::Task<void> syncClosureReport(QString businessId, qint64 closureId, nlohmann::ordered_json report) const;
  // The cloud form last handed to syncClosureReport (null before any).
  nlohmann::ordered_json lastClosureReport() const;

  // Resends of the queues (the upload pass, also with cloud sync off).
  QCoro::Task<void> retryPendingClosureReports() const;
  QCoro::Task<void> retryPendingCashMovements() const;

  // Tells the mobile app that a register was closed: attempts after 0, 5
  // and 20 s, then dropped. "expired" when the closing (none: now) fell on
  // another local calendar day than today.
  QCoro::Task<void> notifyClosureClosed(QString businessId, qint64 closureId, std::optional<QDateTime> closedAt) const;

  struct State;

private:
  std::shared_ptr<State> d_;
};
