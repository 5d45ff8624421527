/*
 * Records each pass in ServiceCallLog and finishes without suspending; the upload pass also holds
 * busy_ while it runs.
 */
#include "infrastructure/services/cloud/sync_manager.h"

#include "infrastructure/services/cloud/service_call_log.h"

QCoro::Task<void> SyncManager::repairFalselySyncedSales() {
  ServiceCallLog::record(QStringLiteral("SyncManager::repairFalselySyncedSales"));
  co_return;
}

QCoro::Task<void> SyncManager::repairCloudSaleDates() {
  ServiceCallLog::record(QStringLiteral("SyncManager::repairCloudSaleDates"));
  co_return;
}

QCoro::Task<void> SyncManager::processPendingSales() {
  // A refused pass leaves no record. Each exit after busy_ is set must clear it, or later passes
  // would all return here.
  if (busy_) co_return;
  busy_ = true;
  ServiceCallLog::record(QStringLiteral("SyncManager::processPendingSales"));
  busy_ = false;
  co_return;
}
