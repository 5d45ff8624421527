/*
 * Turns payments into cloud records and answers each sync call by recording its name in
 * ServiceCallLog. QCoro tasks start at once and these bodies never suspend, so the call is
 * recorded even when the caller does not await the task. The closing report is the one argument
 * that is kept, in a static that lastClosureReport() reads.
 */
#include "infrastructure/services/cloud/cloud_sync_service.h"

#include "infrastructure/services/cloud/service_call_log.h"

#include <QVariantMap>

QVariantList CloudSyncService::paymentRecords(const std::vector<CloudPayment>& payments) {
  QVariantList records;
  // Keeps the order of the payments, and an empty vector gives an empty list. A payment of 5.0
  // without a method name becomes {"method": "Desconocido", "amount": 5.0}.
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
  // Answering `sent` here would let the caller mark as synced a sale that was not uploaded.
  co_return SaleSyncOutcome::gaveUp;
}

QCoro::Task<void> CloudSyncService::syncVoidInvoice(std::optional<QString>, QString, qint64, QVariantList, double) {
  ServiceCallLog::record(QStringLiteral("CloudSyncService::syncVoidInvoice"));
  co_return;
}

namespace {

// Shared by the whole process; a default-constructed json is null, which stands for no report yet.
nlohmann::ordered_json& lastReport() {
  static nlohmann::ordered_json report;
  return report;
}

}  // namespace

QCoro::Task<void> CloudSyncService::syncClosureOpened(QString, qint64, double) {
  ServiceCallLog::record(QStringLiteral("CloudSyncService::syncClosureOpened"));
  co_return;
}

QCoro::Task<void> CloudSyncService::syncCashMovement(QString, qint64, std::optional<QString>, QString, qint64, bool,
                                                     double, QString, QString) {
  ServiceCallLog::record(QStringLiteral("CloudSyncService::syncCashMovement"));
  co_return;
}

QCoro::Task<void> CloudSyncService::syncPersonalExpenseFlag(QString, qint64, qint64, bool) {
  ServiceCallLog::record(QStringLiteral("CloudSyncService::syncPersonalExpenseFlag"));
  co_return;
}

QCoro::Task<void> CloudSyncService::syncClosureReport(QString, qint64, nlohmann::ordered_json report) {
  // Replaces the previous report, and does so before the call is recorded, so whoever finds the
  // record also finds its report.
  lastReport() = std::move(report);
  ServiceCallLog::record(QStringLiteral("CloudSyncService::syncClosureReport"));
  co_return;
}

// Returns a copy, so a later sync does not change what the caller holds.
nlohmann::ordered_json CloudSyncService::lastClosureReport() { return lastReport(); }
