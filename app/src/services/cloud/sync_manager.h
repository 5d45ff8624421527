#pragma once
// Uploads the sales not yet mirrored to the cloud and resends the register's
// queues. Start-up creates one over the database and the container's
// mirrors (makeSyncManager) and runs its passes from timers (5 s after
// start, then every 300 s); a pass that finds another one running returns
// at once.

#include <QCoro/QCoroTask>
#include <QString>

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
  SyncManager(AppDatabase& db, CloudSession session, CloudSyncService sales, CloudRegisterSync registerSync)
      : db_(&db), session_(std::move(session)), sales_(std::move(sales)), register_(std::move(registerSync)) {}

  // One-time repairs, each guarded by its own preference flag. Never fail.
  QCoro::Task<void> repairFalselySyncedSales();
  QCoro::Task<void> repairCloudSaleDates();
  // One upload pass; returns at once while another pass runs. Never fails.
  QCoro::Task<void> processPendingSales();

  bool isBusy() const { return busy_; }
  // A repair or a pass has started and not yet returned. Whoever destroys the
  // manager outside the program's exit waits for this to be false: a task
  // resumed after the manager is gone would read freed state.
  bool hasWorkInFlight() const { return inFlight_ > 0; }
  AppDatabase& database() const { return *db_; }
  int lastReportedCount() const { return lastReportedCount_; }

private:
  QCoro::Task<void> runPass();
  QCoro::Task<void> repair(QString key, QString doneLog, QString failedLog);

  AppDatabase* db_;
  CloudSession session_;
  CloudSyncService sales_;
  CloudRegisterSync register_;
  // Counts the running repairs and passes for hasWorkInFlight().
  struct InFlight {
    explicit InFlight(int& n) : n_(n) { ++n_; }
    ~InFlight() { --n_; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
    int& n_;
  };

  bool busy_ = false;
  int inFlight_ = 0;
  int lastReportedCount_ = 0;
};
