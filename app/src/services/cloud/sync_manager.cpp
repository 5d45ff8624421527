#include "services/cloud/sync_manager.h"

#include <QTime>
#include <algorithm>
#include <QVariantMap>
#include <map>
#include <vector>

#include "base/async/detach.h"
#include "domain/settings/general_settings_model.h"
#include "store/engine/app_database.h"
#include "data/settings/general_settings_dao.h"
#include "data/sale/invoice_dao.h"
#include "data/sale/invoice_item_dao.h"
#include "data/sale/payment_repository.h"
#include "data/access/user_dao.h"
#include "store/engine/database_records.h"
#include "store/access/users_table.h"
#include "store/sale/invoices_table.h"
#include "store/sale/payments_table.h"
#include "store/sale/payment_methods_table.h"
#include "services/cloud/cloud_sync_service.h"
#include "services/cloud/firestore_rest_client.h"
#include "services/cloud/rest_auth_session.h"
#include "services/cloud/service_calls.h"
#include "services/log/local_log_service.h"
#include "services/settings/safe_shared_preferences.h"

const QString SyncManager::kRepairFalselySyncedKey = QStringLiteral("sync_repair_falsely_synced_2026_10");
const QString SyncManager::kRepairSaleDatesKey = QStringLiteral("sync_repair_sale_dates_2026_10");

namespace {

// What one pass reads of an unsynced invoice.
struct PendingRead {
  Invoice invoice;
  std::vector<InvoiceItemNameRow> items;
  std::vector<PaymentWithMethod> payments;
};

struct Settings {
  std::optional<QString> businessId;
  bool syncEnabled = false;
};

Settings readSettings(AppDatabase& d) {
  const GeneralSettingsModel model = d.member<GeneralSettingsDao>().getSettings();
  return {model.cloudBusinessId, model.cloudSyncEnabled};
}

QString range(const std::vector<qint64>& ids) {
  const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
  return QStringLiteral("#%1–#%2").arg(*low).arg(*high);
}

}  // namespace

QCoro::Task<void> SyncManager::repair(QString key, QString doneLog, QString failedLog) {
  const InFlight running(inFlight_);
  QString error;
  try {
    auto open = SafeSharedPreferences::getInstance();
    const SharedPreferencesInstance prefs = co_await std::move(open);
    if (prefs.values.value(key).toBool()) co_return;
    auto settingsRead = db_->run([](AppDatabase& d) { return readSettings(d); });
    const Settings settings = co_await std::move(settingsRead);
    if (settings.syncEnabled) {
      // 1 August 2026, 00:00 local time.
      const QDateTime since(QDate(2026, 8, 1), QTime(0, 0));
      auto clear = db_->run([since](AppDatabase& d) { return d.member<InvoiceDao>().markActiveUnsyncedSince(since); });
      const int count = co_await std::move(clear);
      LocalLogService::log(QStringLiteral("🩹 SyncManager: %1 ").arg(count) + doneLog);
    }
    auto mark = prefs.store.setBool(key, true);
    co_await std::move(mark);
  } catch (...) {
    error = currentExceptionText();
  }
  if (!error.isEmpty()) LocalLogService::log(failedLog, error);
}

QCoro::Task<void> SyncManager::repairFalselySyncedSales() {
  noteServiceCall(QStringLiteral("SyncManager::repairFalselySyncedSales"));
  auto task = repair(kRepairFalselySyncedKey, QStringLiteral("ventas desde el 01/08 marcadas para reenviar."),
                     QStringLiteral("⚠️ SyncManager: no se pudo preparar el reenvío de ventas"));
  co_await std::move(task);
}

QCoro::Task<void> SyncManager::repairCloudSaleDates() {
  noteServiceCall(QStringLiteral("SyncManager::repairCloudSaleDates"));
  auto task = repair(kRepairSaleDatesKey, QStringLiteral("ventas se reenviarán con su fecha real."),
                     QStringLiteral("⚠️ SyncManager: no se pudo preparar el reenvío con fecha real"));
  co_await std::move(task);
}

QCoro::Task<void> SyncManager::processPendingSales() {
  if (busy_) co_return;
  const InFlight running(inFlight_);
  busy_ = true;
  noteServiceCall(QStringLiteral("SyncManager::processPendingSales"));
  QString error;
  try {
    auto pass = runPass();
    co_await std::move(pass);
  } catch (...) {
    error = session_.clients().auth.redact(currentExceptionText());
  }
  if (!error.isEmpty()) LocalLogService::log(QStringLiteral("⚠️ Error general en SyncManager: ") + error);
  busy_ = false;
}

QCoro::Task<void> SyncManager::runPass() {
  AppDatabase* db = db_;
  // The queues go out whatever the sync switch says: they were sent with it on.
  {
    auto movements = register_.retryPendingCashMovements();
    co_await std::move(movements);
    auto reports = register_.retryPendingClosureReports();
    co_await std::move(reports);
    auto reversals = sales_.retryPendingVoidReversals();
    co_await std::move(reversals);
  }
  auto pendingRead = db->run([](AppDatabase& d) { return d.member<InvoiceDao>().getPendingInvoices(); });
  std::vector<Invoice> pending = co_await std::move(pendingRead);
  // A sale whose live mirror still runs is that mirror's to send.
  const QSet<qint64> live = sales_.liveMirrors();
  std::erase_if(pending, [&](const Invoice& i) { return live.contains(i.id); });

  if (pending.empty()) {
    if (lastReportedCount_ != 0) {
      auto settingsRead = db->run([](AppDatabase& d) { return readSettings(d); });
      const Settings settings = co_await std::move(settingsRead);
      if (settings.businessId && !settings.businessId->isEmpty()) {
        auto report = session_.reportPendingCount(*settings.businessId, 0);
        co_await std::move(report);
        lastReportedCount_ = 0;
      }
    }
    co_return;
  }
  LocalLogService::log(
      QStringLiteral("🤖 SyncManager: Encontradas %1 ventas pendientes. Procesando...").arg(pending.size()));

  auto settingsRead = db->run([](AppDatabase& d) { return readSettings(d); });
  const Settings settings = co_await std::move(settingsRead);
  if (!settings.businessId || settings.businessId->isEmpty()) {
    LocalLogService::log(QStringLiteral("⚠️ SyncManager: No hay Cloud ID. Abortando."));
    co_return;
  }
  if (!settings.syncEnabled) {
    LocalLogService::log(QStringLiteral("⏸️ SyncManager: cloudSyncEnabled apagado. Abortando."));
    co_return;
  }
  const QString businessId = *settings.businessId;

  // Sales waiting since an offline start go up without a restart.
  if (!session_.clients().auth.uid()) {
    auto signUp = session_.clients().auth.signUp();
    co_await std::move(signUp);
  }

  // Voided invoices are not uploaded; one whose sale document did reach the
  // cloud (a live commit whose answer was lost) is reversed first.
  std::vector<Invoice> voided;
  std::vector<Invoice> upload;
  for (Invoice& invoice : pending) {
    (invoice.status == QLatin1String("voided") ? voided : upload).push_back(std::move(invoice));
  }
  if (!voided.empty()) {
    std::map<QString, QStringList> idsByClosing;
    for (const Invoice& invoice : voided)
      idsByClosing[QString::number(invoice.fiscalCloseId)] << QString::number(invoice.id);
    QSet<QString> inCloud;
    if (session_.clients().auth.uid()) {
      for (const auto& [closure, ids] : idsByClosing) {
        auto lookup =
            CloudDocs::existingIds(QStringLiteral("negocios/") + businessId + QStringLiteral("/ventas_por_cierre/") +
                                       CloudSyncService::closingKey(closure) + QStringLiteral("/historial_ventas"),
                                   ids);
        inCloud += co_await std::move(lookup);
      }
    }
    for (const Invoice& invoice : voided) {
      if (inCloud.contains(QString::number(invoice.id))) {
        auto reversal =
            sales_.syncVoidInvoice(businessId, QString::number(invoice.fiscalCloseId), invoice.id, {}, invoice.total);
        co_await std::move(reversal);
      }
      const qint64 id = invoice.id;
      auto mark = db->run([id](AppDatabase& d) { return d.member<InvoiceDao>().markAsSynced(id); });
      co_await std::move(mark);
    }
  }

  const int total = int(upload.size());
  {
    auto report = session_.reportPendingCount(businessId, total);
    co_await std::move(report);
    lastReportedCount_ = total;
  }

  std::map<qint64, std::optional<QString>> userNames;  // one lookup per user per pass
  int remaining = total;
  for (int start = 0, batch = 0; start < total; start += kBatchSize, ++batch) {
    const int end = std::min(total, start + kBatchSize);
    std::vector<qint64> ids;
    for (int i = start; i < end; ++i) ids.push_back(upload[size_t(i)].id);
    QString error;
    try {
      std::vector<PendingCloudSale> sales;
      for (int i = start; i < end; ++i) {
        const Invoice invoice = upload[size_t(i)];
        const qint64 invoiceId = invoice.id;
        auto read = db->run([invoiceId](AppDatabase& d) {
          return PendingRead{{},
                             d.member<InvoiceItemDao>().getItemsWithProductName(invoiceId),
                             d.member<PaymentRepository>().getPaymentsWithMethodsByInvoice(invoiceId)};
        });
        PendingRead lines = co_await std::move(read);
        if (!userNames.count(invoice.userId)) {
          const qint64 userId = invoice.userId;
          auto user = db->run([userId](AppDatabase& d) { return d.member<UserDao>().getUserById(userId); });
          const std::optional<UserData> found = co_await std::move(user);
          userNames[userId] = found ? std::optional<QString>(found->username) : std::nullopt;
        }
        PendingCloudSale sale;
        sale.invoiceId = invoice.id;
        sale.closureId = QString::number(invoice.fiscalCloseId);
        sale.total = invoice.total;
        sale.date = invoice.date;
        sale.cashier = userNames[invoice.userId];
        for (const InvoiceItemNameRow& item : lines.items) {
          sale.products.append(
              QVariantMap{{QStringLiteral("prod"), item.name.isEmpty() ? QStringLiteral("Producto") : item.name},
                          {QStringLiteral("cant"), item.quantity},
                          {QStringLiteral("precio"), item.price},
                          {QStringLiteral("total"), item.total}});
        }
        for (const PaymentWithMethod& p : lines.payments) {
          sale.payments.append(
              QVariantMap{{QStringLiteral("method"), p.method.name}, {QStringLiteral("amount"), p.payment.amount}});
        }
        sales.push_back(std::move(sale));
      }
      auto send = sales_.syncSalesBatch(businessId, std::move(sales));
      const QList<qint64> sent = co_await std::move(send);
      auto mark = db->run([sent](AppDatabase& d) { d.member<InvoiceDao>().markManyAsSynced(sent); });
      co_await std::move(mark);
      const int count = int(sent.size());
      LocalLogService::log(QStringLiteral("🤖✅ SyncManager: %1 ventas subidas (").arg(count) + range(ids) +
                           QStringLiteral("). Faltan %1.").arg(remaining - count));
      if (remaining == count || batch % 5 == 4) {
        auto report = session_.reportPendingCount(businessId, remaining - count);
        co_await std::move(report);
        lastReportedCount_ = remaining - count;
      }
      remaining -= count;
    } catch (...) {
      error = session_.clients().auth.redact(currentExceptionText());
    }
    if (!error.isEmpty()) {
      LocalLogService::log(QStringLiteral("🤖❌ SyncManager: falló el envío de ") + range(ids) +
                           QStringLiteral(". Error: ") + error);
      break;
    }
  }
}
