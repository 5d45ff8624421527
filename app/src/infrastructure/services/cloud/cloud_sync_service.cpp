#include "infrastructure/services/cloud/cloud_sync_service.h"

#include "infrastructure/services/cloud/service_call_log.h"

QCoro::Task<void> CloudSyncService::flushPending() {
  ServiceCallLog::record(QStringLiteral("CloudSyncService::flushPending"));
  co_return;
}
