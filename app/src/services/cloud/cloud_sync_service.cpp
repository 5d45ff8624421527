#include "services/cloud/cloud_sync_service.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "services/cloud/cloud_sync_queues.h"
#include "services/cloud/firestore_rest_client.h"
#include "services/cloud/rest_auth_session.h"
#include "services/cloud/service_call_log.h"
#include "services/log/local_log_service.h"

#include <QVariantMap>
#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

using namespace std::chrono_literals;
using nlohmann::ordered_json;

const QString CloudSyncService::kSaleUploaded = QStringLiteral("☁️ Venta #");
const QString CloudSyncService::kSaleSyncFailed = QStringLiteral("⚠️ Error sincronizando venta en CloudSyncService");
const QString CloudSyncService::kNoBusinessId = QStringLiteral("☁️ [Internal] Abortando: BusinessId nulo o vacío.");
const QString CloudSyncService::kNoUid = QStringLiteral("☁️ [Internal] Abortando: sin uid de Firebase Auth.");
const QString CloudSyncService::kNoSession = QStringLiteral("Sin sesión de Firebase Auth.");
const QString CloudSyncService::kVoidMissing = QStringLiteral(" no estaba en Firestore, nada que revertir.");
const QString CloudSyncService::kVoidApplied = QStringLiteral("☁️ [Internal] ✅ Reversión de venta anulada aplicada.");
const QString CloudSyncService::kVoidFailed = QStringLiteral("⚠️ Error revirtiendo venta anulada en CloudSyncService");

namespace {

// The operation gave up before sending anything (no business id, no identity).
class SyncStateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr auto kWriteTimeout = 15s;
constexpr auto kBatchTimeout = 30s;
constexpr int kReversalRounds = 3;

struct SyncState {
  bool recordingOnly = false;
  std::map<QString, QString> claimed;  // business id → owner written in this run
  QSet<qint64> live;                   // invoices whose live mirror runs
  // Reversals asked for while the sale's live mirror ran: sent once it lands.
  std::map<qint64, std::function<QCoro::Task<void>()>> voidedWhileLive;
};

SyncState& state() {
  static SyncState s;
  return s;
}

QString salesCollection(const QString& businessId, const QString& key) {
  return QStringLiteral("negocios/") + businessId + QStringLiteral("/ventas_por_cierre/") + key +
         QStringLiteral("/historial_ventas");
}

QString closingPath(const QString& businessId, const QString& key) {
  return QStringLiteral("negocios/") + businessId + QStringLiteral("/ventas_por_cierre/") + key;
}

CloudList listOf(const QVariantList& items) {
  CloudList list;
  for (const QVariant& item : items) list.push_back(CloudValue::fromVariant(item));
  return list;
}

// Adds one increment per payment method (summed when a method repeats).
void addPaymentIncrements(CloudMap& closing, const QVariantList& payments, double sign) {
  std::vector<std::pair<QString, double>> sums;
  for (const QVariant& p : payments) {
    const QVariantMap payment = p.toMap();
    const QString field = CloudSyncService::paymentField(payment.value(QStringLiteral("method")).toString());
    const double amount = payment.value(QStringLiteral("amount")).toDouble();
    auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& s) { return s.first == field; });
    if (it == sums.end()) {
      sums.emplace_back(field, amount);
    } else {
      it->second += amount;
    }
  }
  for (const auto& [field, amount] : sums) closing.set(field, RestValue::increment(sign * amount));
}

CloudMap saleDocument(qint64 invoiceId, CloudValue at, int hour, double total, const QString& cashier,
                      const QVariantList& products, const QVariantList& payments) {
  return CloudMap{{"id", invoiceId},        {"hora_timestamp", std::move(at)}, {"hora_simple", hour},
                  {"total", total},         {"cajero", cashier},               {"productos", listOf(products)},
                  {"metodos_pago", listOf(payments)}};
}

QString errorText() { return RestAuthSession::redact(currentExceptionText()); }

}  // namespace

void CloudSyncService::setRecordingOnly(bool on) { state().recordingOnly = on; }
bool CloudSyncService::recordingOnly() { return state().recordingOnly; }

void CloudSyncService::resetForTesting() {
  state().claimed.clear();
  state().live.clear();
  state().voidedWhileLive.clear();
}

std::optional<QString> CloudSyncService::enabledBusinessId(const std::optional<QString>& businessId,
                                                           bool cloudSyncEnabled) {
  if (!cloudSyncEnabled || !businessId || businessId->size() < 3) return std::nullopt;
  return businessId;
}

QString CloudSyncService::closingKey(const QString& closureText) {
  if (closureText.isEmpty() || closureText == QLatin1String("0")) return QStringLiteral("ventas_sin_cierre");
  return QStringLiteral("cierre_") + closureText;
}

QString CloudSyncService::paymentField(const QString& methodName) {
  return QStringLiteral("pagos_") + methodName.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
}

QSet<qint64> CloudSyncService::liveMirrors() { return state().live; }

QCoro::Task<void> CloudSyncService::_claimBusiness(QString businessId, QString uid) {
  auto found = state().claimed.find(businessId);
  if (found != state().claimed.end() && found->second == uid) co_return;
  LocalLogService::log(QStringLiteral("☁️ [Internal] Reclamando negocio (") + businessId + QStringLiteral(")..."));
  auto write = FirestoreRestClient::set(QStringLiteral("negocios/") + businessId, CloudMap{{"ownerUid", uid}}, true);
  co_await std::move(write);
  state().claimed[businessId] = uid;
}

QCoro::Task<std::optional<QString>> CloudSyncService::_closurePath(std::optional<QString> businessId,
                                                                   qint64 closureId) {
  const std::optional<QString> uid = CloudIdentity::uid();
  if (!businessId || businessId->trimmed().isEmpty() || !uid) co_return std::nullopt;
  auto write = FirestoreRestClient::set(QStringLiteral("negocios/") + *businessId, CloudMap{{"ownerUid", *uid}}, true);
  co_await std::move(write);
  co_return closingPath(*businessId, QStringLiteral("cierre_%1").arg(closureId));
}

QCoro::Task<void> CloudSyncService::reportPendingCount(QString businessId, int count) {
  const std::optional<QString> uid = CloudIdentity::uid();
  if (!uid) co_return;
  try {
    auto write = FirestoreRestClient::set(
        QStringLiteral("negocios/") + businessId,
        CloudMap{{"ownerUid", *uid},
                 {"envioPendiente", CloudMap{{"cantidad", count}, {"actualizado", RestValue::serverTimestamp}}}},
        true);
    co_await std::move(write);
  } catch (...) {
    // The counter is informative; the next pass writes it again.
  }
}

QVariantList CloudSyncService::paymentRecords(const std::vector<CloudPayment>& payments) {
  QVariantList records;
  for (const CloudPayment& p : payments)
    records.append(QVariantMap{{QStringLiteral("method"), p.methodName.value_or(QStringLiteral("Desconocido"))},
                               {QStringLiteral("amount"), p.amount}});
  return records;
}

namespace {

QCoro::Task<void> commitSale(QString businessId, QString userName, QString closureId, int hour, qint64 invoiceId,
                             QVariantList items, double total, QVariantList payments) {
  if (businessId.trimmed().isEmpty()) {
    LocalLogService::log(CloudSyncService::kNoBusinessId);
    throw SyncStateError("BusinessId nulo o vacío.");
  }
  const std::optional<QString> uid = CloudIdentity::uid();
  if (!uid) {
    LocalLogService::log(CloudSyncService::kNoUid);
    throw SyncStateError(CloudSyncService::kNoSession.toStdString());
  }
  auto claim = CloudSyncService::_claimBusiness(businessId, *uid);
  co_await std::move(claim);

  const QString key = CloudSyncService::closingKey(closureId);
  CloudMap closing{{"totalVenta", RestValue::increment(total)},
                   {"cantidadFacturas", RestValue::increment(1)},
                   {"idCierre", closureId},
                   {"ultimaActualizacion", RestValue::serverTimestamp}};
  addPaymentIncrements(closing, payments, 1.0);
  // Must not exist: a sale the upload pass sent first is not counted again.
  RestWrite sale(salesCollection(businessId, key) + QLatin1Char('/') + QString::number(invoiceId),
                 saleDocument(invoiceId, RestValue::serverTimestamp, hour, total, userName, items, payments));
  sale.mustNotExist = true;
  std::vector<RestWrite> writes{RestWrite(closingPath(businessId, key), std::move(closing), true), std::move(sale)};
  auto commit = FirestoreRestClient::commit(std::move(writes), kWriteTimeout);
  co_await std::move(commit);
}

}  // namespace

QCoro::Task<SaleSyncOutcome> CloudSyncService::syncSale(QString businessId, QString userName, QString closureId,
                                                        int hour, qint64 invoiceId, QVariantList items, double total,
                                                        QVariantList payments) {
  ServiceCallLog::record(QStringLiteral("CloudSyncService::syncSale"));
  if (state().recordingOnly) co_return SaleSyncOutcome::gaveUp;
  state().live.insert(invoiceId);
  std::exception_ptr failure;
  bool alreadyThere = false;
  try {
    auto task = commitSale(businessId, userName, closureId, hour, invoiceId, items, total, payments);
    co_await std::move(task);
  } catch (const FirestoreRestException& error) {
    if (error.isPreconditionFailed()) {
      alreadyThere = true;
    } else {
      failure = std::current_exception();
    }
  } catch (const SyncStateError&) {
    // Gave up (no business id, no identity): logged already, the pass sends it later.
    state().live.remove(invoiceId);
    state().voidedWhileLive.erase(invoiceId);
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  state().live.remove(invoiceId);
  auto voided = state().voidedWhileLive.find(invoiceId);
  std::function<QCoro::Task<void>()> reversal;
  if (voided != state().voidedWhileLive.end()) {
    reversal = std::move(voided->second);
    state().voidedWhileLive.erase(voided);
  }
  if (failure) {
    const QString error = RestAuthSession::redact(exceptionText(failure));
    LocalLogService::log(kSaleSyncFailed, error);
    Console::print(QStringLiteral("⚠️ Error sincronizando venta: ") + error);
    // Its document may have landed anyway (lost answer): the void's reversal
    // runs now and finds it, or the upload pass's voided check does.
    if (reversal) detach(reversal(), QStringLiteral("CloudSyncService::syncVoidInvoice"));
    std::rethrow_exception(failure);
  }
  if (!alreadyThere) LocalLogService::log(kSaleUploaded + QString::number(invoiceId) + QStringLiteral(" subida a la nube."));
  // Voided while its mirror ran: the reversal it had to leave waiting.
  if (reversal) detach(reversal(), QStringLiteral("CloudSyncService::syncVoidInvoice"));
  co_return SaleSyncOutcome::sent;
}

namespace {

// One reversal: read the sale document with its update time, decrement what
// it recorded, mark it voided, all only while it is unchanged. Answers false
// while the sale's live mirror has yet to land (the reversal then waits).
QCoro::Task<bool> reverseSale(QString businessId, QString closureId, qint64 invoiceId, QVariantList payments,
                              double total) {
  const QString key = CloudSyncService::closingKey(closureId);
  const QString salePath = salesCollection(businessId, key) + QLatin1Char('/') + QString::number(invoiceId);
  for (int round = 1; round <= kReversalRounds; ++round) {
    auto read = FirestoreRestClient::getDocument(salePath);
    const std::optional<RestDoc> doc = co_await std::move(read);
    if (!doc) {
      if (state().live.contains(invoiceId)) {
        // Its live mirror has not landed yet: reversed once it does.
        state().voidedWhileLive[invoiceId] = [businessId, closureId, invoiceId, payments, total] {
          return CloudSyncService::syncVoidInvoice(businessId, closureId, invoiceId, payments, total);
        };
        co_return false;
      }
      LocalLogService::log(QStringLiteral("☁️ [Internal] Factura #") + QString::number(invoiceId) +
                           CloudSyncService::kVoidMissing);
      co_return true;
    }
    if (doc->fields.value(QStringLiteral("anulada")).toBool()) co_return true;  // already reversed

    // What the document recorded; the amounts handed in only where it lacks them.
    const CloudValue& storedTotal = doc->fields.value(QStringLiteral("total"));
    const double amount = storedTotal.isNumber() ? storedTotal.toDouble() : total;
    QVariantList recorded;
    const CloudValue& storedPayments = doc->fields.value(QStringLiteral("metodos_pago"));
    if (storedPayments.isList()) {
      for (const CloudValue& p : storedPayments.list()) {
        recorded.append(QVariantMap{{QStringLiteral("method"), p.map().value(QStringLiteral("method")).toString()},
                                    {QStringLiteral("amount"), p.map().value(QStringLiteral("amount")).toDouble()}});
      }
    } else {
      recorded = payments;
    }
    CloudMap closing{{"totalVenta", RestValue::increment(-amount)},
                     {"cantidadFacturas", RestValue::increment(-1)},
                     {"ultimaActualizacion", RestValue::serverTimestamp}};
    addPaymentIncrements(closing, recorded, -1.0);
    RestWrite mark(salePath, CloudMap{{"anulada", true}, {"anulada_en", RestValue::serverTimestamp}}, true);
    mark.updateTime = doc->updateTime;
    std::vector<RestWrite> writes{RestWrite(closingPath(businessId, key), std::move(closing), true), std::move(mark)};
    bool changedMeanwhile = false;
    try {
      auto commit = FirestoreRestClient::commit(std::move(writes), kWriteTimeout);
      co_await std::move(commit);
    } catch (const FirestoreRestException& error) {
      if (!error.isPreconditionFailed()) throw;
      changedMeanwhile = true;
    }
    if (!changedMeanwhile) {
      LocalLogService::log(CloudSyncService::kVoidApplied);
      co_return true;
    }
  }
  throw std::runtime_error("el documento de la venta cambió durante la reversión");
}

}  // namespace

QCoro::Task<void> CloudSyncService::syncVoidInvoice(std::optional<QString> businessId, QString closureId,
                                                    qint64 invoiceId, QVariantList payments, double total) {
  ServiceCallLog::record(QStringLiteral("CloudSyncService::syncVoidInvoice"));
  if (state().recordingOnly) co_return;
  LocalLogService::log(QStringLiteral("☁️ [Internal] Entrando a syncVoidInvoice. ID: ") + QString::number(invoiceId));
  if (!businessId || businessId->trimmed().isEmpty()) {
    LocalLogService::log(QStringLiteral("☁️ [Internal] Abortando reversión: BusinessId nulo o vacío."));
    co_return;
  }
  // Queued until the cloud holds it, so a reversal that fails is resent by
  // the upload pass.
  const QString key = QString::number(invoiceId);
  ordered_json recorded = ordered_json::array();
  for (const QVariant& p : payments) {
    const QVariantMap payment = p.toMap();
    recorded.push_back({{"method", payment.value(QStringLiteral("method")).toString().toStdString()},
                        {"amount", payment.value(QStringLiteral("amount")).toDouble()}});
  }
  auto save = cloud_queue::save(cloud_queue::kVoidReversals, key,
                                ordered_json{{"businessId", businessId->toStdString()},
                                             {"closureId", closureId.toStdString()},
                                             {"total", total},
                                             {"payments", std::move(recorded)}});
  co_await std::move(save);
  const std::function<void()> release = _track();
  if (!CloudIdentity::uid()) {
    LocalLogService::log(QStringLiteral("☁️ [Internal] Abortando reversión: sin uid de Firebase Auth."));
    release();
    co_return;
  }
  QString error;
  bool settled = false;
  try {
    auto reversal = reverseSale(*businessId, closureId, invoiceId, payments, total);
    settled = co_await std::move(reversal);
    if (settled) {
      auto remove = cloud_queue::remove(cloud_queue::kVoidReversals, key);
      co_await std::move(remove);
    }
  } catch (...) {
    error = errorText();
  }
  if (!error.isEmpty()) {
    LocalLogService::log(kVoidFailed, error);
    Console::print(QStringLiteral("⚠️ Error revirtiendo venta anulada: ") + error);
  }
  release();
}

namespace {

struct SaleGroup {
  QString key;
  std::vector<PendingCloudSale> sales;
};

std::vector<RestWrite> groupWrites(const QString& businessId, const SaleGroup& group, const QSet<QString>& existing,
                                   int* newCount) {
  std::vector<RestWrite> writes;
  double total = 0.0;
  QVariantList payments;
  *newCount = 0;
  for (const PendingCloudSale& sale : group.sales) {
    if (existing.contains(QString::number(sale.invoiceId))) continue;
    ++*newCount;
    total += sale.total;
    payments += sale.payments;
  }
  if (*newCount > 0) {
    CloudMap closing{{"totalVenta", RestValue::increment(total)},
                     {"cantidadFacturas", RestValue::increment(*newCount)},
                     {"idCierre", group.sales.front().closureId},
                     {"ultimaActualizacion", RestValue::serverTimestamp}};
    addPaymentIncrements(closing, payments, 1.0);
    writes.emplace_back(closingPath(businessId, group.key), std::move(closing), true);
  }
  for (const PendingCloudSale& sale : group.sales) {
    RestWrite write(salesCollection(businessId, group.key) + QLatin1Char('/') + QString::number(sale.invoiceId),
                    saleDocument(sale.invoiceId, sale.date, sale.date.toLocalTime().time().hour(), sale.total,
                                 sale.cashier.value_or(QStringLiteral("Caja")), sale.products, sale.payments));
    // A new one must still be new when the commit lands, or it would be counted twice.
    write.mustNotExist = !existing.contains(QString::number(sale.invoiceId));
    writes.push_back(std::move(write));
  }
  return writes;
}

}  // namespace

QCoro::Task<QList<qint64>> CloudSyncService::syncSalesBatch(QString businessId, std::vector<PendingCloudSale> sales) {
  QList<qint64> done;
  if (sales.empty()) co_return done;
  const std::optional<QString> uid = CloudIdentity::uid();
  if (!uid) throw SyncStateError(kNoSession.toStdString());
  auto claim = _claimBusiness(businessId, *uid);
  co_await std::move(claim);

  std::vector<SaleGroup> groups;
  for (PendingCloudSale& sale : sales) {
    const QString key = closingKey(sale.closureId);
    auto it = std::find_if(groups.begin(), groups.end(), [&](const SaleGroup& g) { return g.key == key; });
    if (it == groups.end()) {
      groups.push_back({key, {}});
      it = std::prev(groups.end());
    }
    it->sales.push_back(std::move(sale));
  }

  for (const SaleGroup& group : groups) {
    QStringList ids;
    for (const PendingCloudSale& sale : group.sales) ids << QString::number(sale.invoiceId);
    int newCount = 0;
    // A sale document written between the existence test and the commit
    // fails the commit's precondition: test again and rebuild, once.
    for (int round = 1;; ++round) {
      auto lookup = CloudDocs::existingIds(salesCollection(businessId, group.key), ids);
      const QSet<QString> existing = co_await std::move(lookup);
      std::vector<RestWrite> writes = groupWrites(businessId, group, existing, &newCount);
      bool raced = false;
      try {
        auto commit = FirestoreRestClient::commit(std::move(writes), kBatchTimeout);
        co_await std::move(commit);
      } catch (const FirestoreRestException& error) {
        if (!error.isPreconditionFailed() || round == 2) throw;
        raced = true;
      }
      if (!raced) break;
    }
    for (const PendingCloudSale& sale : group.sales) done << sale.invoiceId;
    LocalLogService::log(QStringLiteral("☁️ %1 ventas subidas a %2 (%3 nuevas).")
                             .arg(group.sales.size())
                             .arg(group.key)
                             .arg(newCount));
  }
  co_return done;
}
