/*
 * Uploads locally stored sales that are still pending, in batches, and runs two repairs that each
 * complete once per preferences key. processPending() admits one pass at a time; runPass() retries
 * the queued register and void work, reads the pending invoices, settles the voided ones and
 * uploads the others, marking those the sales service reports as sent. Each coroutine holds the
 * shared State, so the manager may go away while work runs: its destructor sets ended, and the
 * work checks that flag between its steps.
 */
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

// What a manager and its repairs and passes in flight share.
struct SyncManager::State {
  // Not owned: the database must outlive the passes and repairs in flight, not just the manager.
  AppDatabase* db;
  CloudSession session;
  CloudSyncService sales;
  CloudRegisterSync registerSync;
  bool ended = false;  // the manager is gone: work in flight stops at its next step
  // True while a pass runs; a second request returns at once instead of queueing.
  bool busy = false;
  int inFlight = 0;
  // The last count a pass delivered to the cloud. It starts at 0, so a new manager that finds
  // nothing pending reports nothing.
  int lastReportedCount = 0;
};

namespace {

using ManagerState = std::shared_ptr<SyncManager::State>;

// Counts a running repair or pass for hasWorkInFlight().
class InFlight {
public:
  // Holding the state keeps the counter valid for the destructor even after the manager is gone.
  // Being tied to scope, the count also drops on an early co_return or an exception.
  explicit InFlight(ManagerState d) : d_(std::move(d)) { ++d_->inFlight; }
  ~InFlight() { --d_->inFlight; }
  // A copy would lower the counter a second time without having raised it.
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;

private:
  ManagerState d_;
};

// What one pass reads of an unsynced invoice.
struct PendingRead {
  // Left empty by runPass(), which already holds the invoice.
  Invoice invoice;
  std::vector<InvoiceItemNameRow> items;
  std::vector<PaymentWithMethod> payments;
};

struct Settings {
  // runPass() treats an empty id like a missing one.
  std::optional<QString> businessId;
  bool syncEnabled = false;
};

Settings readSettings(AppDatabase& d) {
  const GeneralSettingsModel model = d.member<GeneralSettingsDao>().getSettings();
  return {model.cloudBusinessId, model.cloudSyncEnabled};
}

// Log label from the lowest to the highest id, in whatever order they come: {7, 3, 9} gives
// "#3–#9", though ids in between need not belong to the batch. `ids` must not be empty, since both
// iterators are dereferenced.
QString range(const std::vector<qint64>& ids) {
  const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
  return QStringLiteral("#%1–#%2").arg(*low).arg(*high);
}

// Does its work only while `key` is not yet true in the preferences. The arguments are taken by
// value because the coroutine goes on after its caller's temporaries are gone.
QCoro::Task<void> repair(ManagerState d, QString key, QString doneLog, QString failedLog) {
  const InFlight running(d);
  QString error;
  try {
    auto open = SafeSharedPreferences::getInstance();
    const SharedPreferencesInstance prefs = co_await std::move(open);
    if (d->ended || prefs.values.value(key).toBool()) co_return;
    auto settingsRead = d->db->run([](AppDatabase& db) { return readSettings(db); });
    const Settings settings = co_await std::move(settingsRead);
    if (d->ended) co_return;
    if (settings.syncEnabled) {
      // 1 August 2026, 00:00 local time.
      const QDateTime since(QDate(2026, 8, 1), QTime(0, 0));
      auto clear =
          d->db->run([since](AppDatabase& db) { return db.member<InvoiceDao>().markActiveUnsyncedSince(since); });
      const int count = co_await std::move(clear);
      if (d->ended) co_return;
      LocalLogService::log(QStringLiteral("🩹 SyncManager: %1 ").arg(count) + doneLog);
    }
    // Set last, so an exception or the manager's end before this point leaves the key unset and a
    // later call starts over. It is also set when sync is off, in which case no sale was touched.
    auto mark = prefs.store.setBool(key, true);
    co_await std::move(mark);
  } catch (...) {
    error = currentExceptionText();
  }
  if (!error.isEmpty() && !d->ended) LocalLogService::log(failedLog, error);
}

QCoro::Task<void> runPass(ManagerState d);

QCoro::Task<void> processPending(ManagerState d) {
  // No await lies between this test and setting busy, so two callers on the same thread cannot
  // both enter.
  if (d->busy || d->ended) co_return;
  const InFlight running(d);
  d->busy = true;
  d->session.clients().calls.note(QStringLiteral("SyncManager::processPendingSales"));
  QString error;
  try {
    auto pass = runPass(d);
    co_await std::move(pass);
  } catch (...) {
    // Cloud errors can quote the request, so held tokens and the key are replaced before the text
    // is logged.
    error = d->session.clients().auth.redact(currentExceptionText());
  }
  if (!error.isEmpty() && !d->ended)
    LocalLogService::log(QStringLiteral("⚠️ Error general en SyncManager: ") + error);
  // Reached after success and failure alike, since the handler above swallows everything;
  // otherwise no further pass could start.
  d->busy = false;
}

}  // namespace

SyncManager::SyncManager(AppDatabase& db, CloudSession session, CloudSyncService sales, CloudRegisterSync registerSync)
    : d_(std::make_shared<State>(State{&db, std::move(session), std::move(sales), std::move(registerSync)})) {}

// Does not wait for running work, which holds its own reference to the state and stops at its next
// check.
SyncManager::~SyncManager() { d_->ended = true; }

bool SyncManager::isBusy() const { return d_->busy; }
// Can be true while isBusy() is false, as repairs count here but do not set busy.
bool SyncManager::hasWorkInFlight() const { return d_->inFlight > 0; }
AppDatabase& SyncManager::database() const { return *d_->db; }
int SyncManager::lastReportedCount() const { return d_->lastReportedCount; }

// Shares repair() and its start date with repairCloudSaleDates(), but has its own key, so
// finishing one does not skip the other.
QCoro::Task<void> SyncManager::repairFalselySyncedSales() {
  d_->session.clients().calls.note(QStringLiteral("SyncManager::repairFalselySyncedSales"));
  return repair(d_, kRepairFalselySyncedKey, QStringLiteral("ventas desde el 01/08 marcadas para reenviar."),
                QStringLiteral("⚠️ SyncManager: no se pudo preparar el reenvío de ventas"));
}

QCoro::Task<void> SyncManager::repairCloudSaleDates() {
  d_->session.clients().calls.note(QStringLiteral("SyncManager::repairCloudSaleDates"));
  return repair(d_, kRepairSaleDatesKey, QStringLiteral("ventas se reenviarán con su fecha real."),
                QStringLiteral("⚠️ SyncManager: no se pudo preparar el reenvío con fecha real"));
}

QCoro::Task<void> SyncManager::processPendingSales() { return processPending(d_); }

namespace {

// Runs only under processPending(), which holds busy and catches what escapes here. Outside the
// batch loop an exception ends the whole pass; inside it, the loop handles it.
QCoro::Task<void> runPass(ManagerState d) {
  AppDatabase* db = d->db;
  // The queues go out whatever the sync switch says: they were sent with it on.
  {
    auto movements = d->registerSync.retryPendingCashMovements();
    co_await std::move(movements);
    if (d->ended) co_return;
    auto reports = d->registerSync.retryPendingClosureReports();
    co_await std::move(reports);
    if (d->ended) co_return;
    auto reversals = d->sales.retryPendingVoidReversals();
    co_await std::move(reversals);
    if (d->ended) co_return;
  }
  auto pendingRead = db->run([](AppDatabase& d) { return d.member<InvoiceDao>().getPendingInvoices(); });
  std::vector<Invoice> pending = co_await std::move(pendingRead);
  if (d->ended) co_return;
  // A sale whose live mirror still runs is that mirror's to send.
  const QSet<qint64> live = d->sales.liveMirrors();
  // Dropped from this pass only: the database is not changed, so a sale whose mirror fails to mark
  // it turns up again in a later pass.
  std::erase_if(pending, [&](const Invoice& i) { return live.contains(i.id); });

  if (pending.empty()) {
    // The cloud still shows an older count. If the last report said 3 and those sales have since
    // gone up another way, this sends one 0, and further empty passes stay silent.
    if (d->lastReportedCount != 0) {
      auto settingsRead = db->run([](AppDatabase& d) { return readSettings(d); });
      const Settings settings = co_await std::move(settingsRead);
      if (d->ended) co_return;
      if (settings.businessId && !settings.businessId->isEmpty()) {
        auto report = d->session.reportPendingCount(*settings.businessId, 0);
        co_await std::move(report);
        if (d->ended) co_return;
        // Updated only after the report returned, so one that throws is tried again by the next
        // empty pass.
        d->lastReportedCount = 0;
      }
    }
    co_return;
  }
  LocalLogService::log(
      QStringLiteral("🤖 SyncManager: Encontradas %1 ventas pendientes. Procesando...").arg(pending.size()));

  auto settingsRead = db->run([](AppDatabase& d) { return readSettings(d); });
  const Settings settings = co_await std::move(settingsRead);
  if (d->ended) co_return;
  if (!settings.businessId || settings.businessId->isEmpty()) {
    LocalLogService::log(QStringLiteral("⚠️ SyncManager: No hay Cloud ID. Abortando."));
    co_return;
  }
  // Stops the sales only; the queues at the top of the pass have already gone out.
  if (!settings.syncEnabled) {
    LocalLogService::log(QStringLiteral("⏸️ SyncManager: cloudSyncEnabled apagado. Abortando."));
    co_return;
  }
  const QString businessId = *settings.businessId;

  // Sales waiting since an offline start go up without a restart.
  if (!d->session.clients().auth.uid()) {
    // signUp() does not throw; it may still leave no identity, and the pass goes on either way.
    auto signUp = d->session.clients().auth.signUp();
    co_await std::move(signUp);
    if (d->ended) co_return;
  }

  // Voided invoices are not uploaded; one whose sale document did reach the
  // cloud (a live commit whose answer was lost) is reversed first.
  std::vector<Invoice> voided;
  std::vector<Invoice> upload;
  // Moves each invoice out, so `pending` must not be read after this loop.
  for (Invoice& invoice : pending) {
    (invoice.status == QLatin1String("voided") ? voided : upload).push_back(std::move(invoice));
  }
  if (!voided.empty()) {
    // Sale documents sit under their closing, so one lookup per closing is enough: voided sales 4
    // and 6 of closing 2 and sale 9 of closing 3 need two lookups.
    std::map<QString, QStringList> idsByClosing;
    for (const Invoice& invoice : voided)
      idsByClosing[QString::number(invoice.fiscalCloseId)] << QString::number(invoice.id);
    QSet<QString> inCloud;
    if (d->session.clients().auth.uid()) {
      for (const auto& [closure, ids] : idsByClosing) {
        auto lookup = d->session.clients().store.existingIds(
            QStringLiteral("negocios/") + businessId + QStringLiteral("/ventas_por_cierre/") +
                CloudSyncService::closingKey(closure) + QStringLiteral("/historial_ventas"),
            ids);
        inCloud += co_await std::move(lookup);
        if (d->ended) co_return;
      }
    }
    for (const Invoice& invoice : voided) {
      // The reversal comes before the mark: if it throws or the manager ends, the invoice stays
      // pending and the next pass looks it up again.
      if (inCloud.contains(QString::number(invoice.id))) {
        auto reversal =
            d->sales.syncVoidInvoice(businessId, QString::number(invoice.fiscalCloseId), invoice.id, {}, invoice.total);
        co_await std::move(reversal);
        if (d->ended) co_return;
      }
      const qint64 id = invoice.id;
      auto mark = db->run([id](AppDatabase& d) { return d.member<InvoiceDao>().markAsSynced(id); });
      co_await std::move(mark);
      if (d->ended) co_return;
    }
  }

  // Voided invoices are not counted. If all were voided this is 0, which is reported before the
  // batch loop is skipped.
  const int total = int(upload.size());
  {
    auto report = d->session.reportPendingCount(businessId, total);
    co_await std::move(report);
    if (d->ended) co_return;
    d->lastReportedCount = total;
  }

  std::map<qint64, std::optional<QString>> userNames;  // one lookup per user per pass
  int remaining = total;
  // If kBatchSize were 3, seven sales would go as indexes 0–2, 3–5 and 6; std::min cuts the last
  // batch short.
  for (int start = 0, batch = 0; start < total; start += SyncManager::kBatchSize, ++batch) {
    const int end = std::min(total, start + SyncManager::kBatchSize);
    std::vector<qint64> ids;
    for (int i = start; i < end; ++i) ids.push_back(upload[size_t(i)].id);
    QString error;
    try {
      std::vector<PendingCloudSale> sales;
      for (int i = start; i < end; ++i) {
        const Invoice invoice = upload[size_t(i)];
        const qint64 invoiceId = invoice.id;
        auto read = db->run([invoiceId](AppDatabase& d) {
          // The first member stays empty; only the items and payments are read here.
          return PendingRead{{},
                             d.member<InvoiceItemDao>().getItemsWithProductName(invoiceId),
                             d.member<PaymentRepository>().getPaymentsWithMethodsByInvoice(invoiceId)};
        });
        PendingRead lines = co_await std::move(read);
        if (d->ended) co_return;
        // Tests for the key, not for a name, so a user who was not found is remembered as none and
        // not looked up again.
        if (!userNames.count(invoice.userId)) {
          const qint64 userId = invoice.userId;
          auto user = db->run([userId](AppDatabase& d) { return d.member<UserDao>().getUserById(userId); });
          const std::optional<UserData> found = co_await std::move(user);
          if (d->ended) co_return;
          userNames[userId] = found ? std::optional<QString>(found->username) : std::nullopt;
        }
        PendingCloudSale sale;
        sale.invoiceId = invoice.id;
        sale.closureId = QString::number(invoice.fiscalCloseId);
        sale.total = invoice.total;
        sale.date = invoice.date;
        sale.cashier = userNames[invoice.userId];
        for (const InvoiceItemNameRow& item : lines.items) {
          // An item without a product name goes up as "Producto" rather than with an empty name.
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
      auto send = d->sales.syncSalesBatch(businessId, std::move(sales));
      const QList<qint64> sent = co_await std::move(send);
      if (d->ended) co_return;
      // Marks just the ids the service answered, and only after the upload: a stop between the two
      // leaves sales pending, so they are sent again rather than lost.
      auto mark = db->run([sent](AppDatabase& d) { d.member<InvoiceDao>().markManyAsSynced(sent); });
      co_await std::move(mark);
      if (d->ended) co_return;
      const int count = int(sent.size());
      // With 10 remaining and 4 sent, this logs "Faltan 6"; remaining itself is lowered only at
      // the end of the turn.
      LocalLogService::log(QStringLiteral("🤖✅ SyncManager: %1 ventas subidas (").arg(count) + range(ids) +
                           QStringLiteral("). Faltan %1.").arg(remaining - count));
      // Limits the reports to every fifth batch (batch is zero-based: 4, 9, 14) and the moment
      // nothing remains, so the cloud's count may lag by a few batches in between.
      if (remaining == count || batch % 5 == 4) {
        auto report = d->session.reportPendingCount(businessId, remaining - count);
        co_await std::move(report);
        if (d->ended) co_return;
        d->lastReportedCount = remaining - count;
      }
      remaining -= count;
    } catch (...) {
      error = d->session.clients().auth.redact(currentExceptionText());
    }
    if (d->ended) co_return;
    if (!error.isEmpty()) {
      LocalLogService::log(QStringLiteral("🤖❌ SyncManager: falló el envío de ") + range(ids) +
                           QStringLiteral(". Error: ") + error);
      // Later batches are not tried after a failure; their sales stay pending for the next pass.
      break;
    }
  }
}

}  // namespace
