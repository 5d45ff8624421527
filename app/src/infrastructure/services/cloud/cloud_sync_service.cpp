#include "infrastructure/services/cloud/cloud_sync_service.h"

#include "infrastructure/services/cloud/service_call_log.h"

#include <QVariantMap>

QVariantList CloudSyncService::paymentRecords(const std::vector<CloudPayment>& payments) {
  QVariantList records;
  for (const CloudPayment& p : payments)
    records.append(QVariantMap{{QStringLiteral("method"), p.methodName.value_or(QStringLiteral("Desconocido"))},
                               {QStringLiteral("amount"), p.amount}});
  return records;
}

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
