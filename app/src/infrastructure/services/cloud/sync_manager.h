#pragma once
// Uploads the sales and register sends that are not yet mirrored to the cloud.
// Start-up creates one over the database and runs its passes from timers.
// This form uploads nothing: each pass records its call and returns; the busy
// flag already keeps passes from overlapping.

#include <QCoro/QCoroTask>

class AppDatabase;

class SyncManager {
public:
  explicit SyncManager(AppDatabase& db) : db_(&db) {}

  // One-time repairs, each guarded by its own preference flag. Never fail.
  QCoro::Task<void> repairFalselySyncedSales();
  QCoro::Task<void> repairCloudSaleDates();
  // One upload pass; returns at once while another pass runs. Never fails.
  QCoro::Task<void> processPendingSales();

  bool isBusy() const { return busy_; }
  AppDatabase& database() const { return *db_; }

private:
  AppDatabase* db_;
  bool busy_ = false;
};
