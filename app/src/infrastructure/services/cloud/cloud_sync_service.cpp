#include "infrastructure/services/cloud/cloud_sync_service.h"

#include "infrastructure/services/cloud/service_call_log.h"

QCoro::Task<void> CloudSyncService::flushPending() {
  ServiceCallLog::record(QStringLiteral("CloudSyncService::flushPending"));
  co_return;
}

QCoro::Task<SaleSyncOutcome> CloudSyncService::syncSale(QString, QString, QString, int, qint64, QVariantList, double,
                                                        QVariantList) {
  ServiceCallLog::record(QStringLiteral("CloudSyncService::syncSale"));
  co_return SaleSyncOutcome::gaveUp;
}

QCoro::Task<void> CloudSyncService::syncVoidInvoice(std::optional<QString>, QString, qint64, QVariantList, double) {
  ServiceCallLog::record(QStringLiteral("CloudSyncService::syncVoidInvoice"));
  co_return;
}
