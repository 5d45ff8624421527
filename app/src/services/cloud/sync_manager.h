#pragma once
// Uploads the sales not yet mirrored to the cloud and resends the register's
// queues. Start-up creates one over the database and the container's
// mirrors (makeSyncManager) and runs its passes from timers (5 s after
// start, then every 300 s); a pass that finds another one running returns
// at once.

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

#include "services/cloud/cloud_register_sync.h"
#include "services/cloud/cloud_session.h"
#include "services/cloud/cloud_sync_service.h"

class AppDatabase;

class SyncManager {
public:
  static constexpr int kBatchSize = 30;
  static const QString kRepairFalselySyncedKey;  // "sync_repair_falsely_synced_2026_10"
  static const QString kRepairSaleDatesKey;      // "sync_repair_sale_dates_2026_10"

  // Sends through the mirrors the live sales and the register use, so a sale
  // whose live mirror runs is left to it.
  SyncManager(AppDatabase& db, CloudSession session, CloudSyncService sales, CloudRegisterSync registerSync);
  // A repair or a pass still running keeps what it uses and stops quietly at
  // its next step, touching neither the database nor the cloud again.
  ~SyncManager();
  SyncManager(const SyncManager&) = delete;
  SyncManager& operator=(const SyncManager&) = delete;

  // One-time repairs, each guarded by its own preference flag. Never fail.
  QCoro::Task<void> repairFalselySyncedSales();
  QCoro::Task<void> repairCloudSaleDates();
  // One upload pass; returns at once while another pass runs. Never fails.
  QCoro::Task<void> processPendingSales();

  bool isBusy() const;
  // A repair or a pass has started and not yet returned.
  bool hasWorkInFlight() const;
  AppDatabase& database() const;
  int lastReportedCount() const;

  struct State;

private:
  std::shared_ptr<State> d_;
};
