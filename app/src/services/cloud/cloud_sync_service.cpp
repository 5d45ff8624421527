/*
 * Mirrors sales and their voiding into the cloud: one document per invoice, plus a closing
 * document whose totals move by increments. A sale goes up alone as it happens or later in a batch
 * grouped by closing; either way its document and the increments share one commit, with a
 * precondition that keeps an invoice from being counted twice. A void is queued first, then
 * subtracts what the sale document recorded, and the retry replays that queue through the same
 * step. Live sales and voids meet in the shared State, which parks a void until its sale's mirror
 * has ended.
 */
#include "services/cloud/cloud_sync_service.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "services/cloud/firestore_rest_client.h"
#include "services/cloud/rest_auth_session.h"
#include "services/cloud/service_calls.h"
#include "services/log/local_log_service.h"

#include <QVariantMap>
#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

using namespace std::chrono_literals;
using nlohmann::ordered_json;

const QString CloudSyncService::kSaleUploaded = QStringLiteral("☁️ Venta #");
const QString CloudSyncService::kSaleSyncFailed =
    QStringLiteral("⚠️ Error sincronizando venta en CloudSyncService");
const QString CloudSyncService::kNoBusinessId =
    QStringLiteral("☁️ [Internal] Abortando: BusinessId nulo o vacío.");
const QString CloudSyncService::kNoUid = QStringLiteral("☁️ [Internal] Abortando: sin uid de Firebase Auth.");
const QString CloudSyncService::kNoSession = QStringLiteral("Sin sesión de Firebase Auth.");
const QString CloudSyncService::kVoidMissing = QStringLiteral(" no estaba en Firestore, nada que revertir.");
const QString CloudSyncService::kVoidApplied =
    QStringLiteral("☁️ [Internal] ✅ Reversión de venta anulada aplicada.");
const QString CloudSyncService::kVoidFailed =
    QStringLiteral("⚠️ Error revirtiendo venta anulada en CloudSyncService");

namespace {

// The operation gave up before sending anything (no business id, no identity).
class SyncStateError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

constexpr auto kSyncWriteTimeout = 15s;
constexpr auto kBatchTimeout = 30s;
// Read-and-commit rounds a reversal gets when the sale document keeps changing under it.
constexpr int kReversalRounds = 3;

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
  // Summed by field, not by method name: "Visa" 10 and "visa" 5 become one increment of 15 on
  // pagos_visa. The sign is 1.0 for a sale and -1.0 for a reversal, so both touch the same fields.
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

// A live sale passes the server timestamp as its time and a batch one its recorded date. The hour
// is handed in separately because a server timestamp has no value here to take it from.
CloudMap saleDocument(qint64 invoiceId, CloudValue at, int hour, double total, const QString& cashier,
                      const QVariantList& products, const QVariantList& payments) {
  return CloudMap{{"id", invoiceId},
                  {"hora_timestamp", std::move(at)},
                  {"hora_simple", hour},
                  {"total", total},
                  {"cajero", cashier},
                  {"productos", listOf(products)},
                  {"metodos_pago", listOf(payments)}};
}


}  // namespace

// The running coroutines hold this by shared pointer, so a send can outlive the service object. An
// invoice has at most one waiting reversal; a later one replaces it.
struct CloudSyncService::State {
  CloudSession session;
  CloudSyncQueues queues;
  CloudSendTracker sends;
  QSet<qint64> live;  // invoices whose live mirror runs
  // Reversals asked for while the sale's live mirror ran: sent once it lands.
  std::map<qint64, std::function<QCoro::Task<void>()>> voidedWhileLive;
};

using SyncState = std::shared_ptr<CloudSyncService::State>;

namespace {

// Call it only inside a catch block, as it reads the exception being handled.
QString syncErrorText(const SyncState& d) { return d->session.clients().auth.redact(currentExceptionText()); }

}  // namespace

CloudSyncService::CloudSyncService(CloudSession session, CloudSyncQueues queues, CloudSendTracker sends)
    : d_(std::make_shared<State>(State{std::move(session), std::move(queues), std::move(sends), {}, {}})) {}

std::optional<QString> CloudSyncService::enabledBusinessId(const std::optional<QString>& businessId,
                                                           bool cloudSyncEnabled) {
  // The length is taken untrimmed: "ab" gives none, while three blanks pass here and are stopped
  // later by the trimmed checks in commitSale and voidInvoice.
  if (!cloudSyncEnabled || !businessId || businessId->size() < 3) return std::nullopt;
  return businessId;
}

QString CloudSyncService::closingKey(const QString& closureText) {
  // Empty text and "0" both mean no closing, and "12" gives cierre_12. Live sales, batches and
  // reversals must all take the key from here, or a void would look for its sale in another
  // collection.
  if (closureText.isEmpty() || closureText == QLatin1String("0")) return QStringLiteral("ventas_sin_cierre");
  return QStringLiteral("cierre_") + closureText;
}

QString CloudSyncService::paymentField(const QString& methodName) {
  // "Pago Movil" gives pagos_pago_movil. Changing this mapping would make reversals of sales
  // already stored subtract from a field other than the one they were added to.
  return QStringLiteral("pagos_") + methodName.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
}

QSet<qint64> CloudSyncService::liveMirrors() const { return d_->live; }

QVariantList CloudSyncService::paymentRecords(const std::vector<CloudPayment>& payments) {
  QVariantList records;
  for (const CloudPayment& p : payments)
    records.append(QVariantMap{{QStringLiteral("method"), p.methodName.value_or(QStringLiteral("Desconocido"))},
                               {QStringLiteral("amount"), p.amount}});
  return records;
}

namespace {

QCoro::Task<void> commitSale(SyncState d, QString businessId, QString userName, QString closureId, int hour,
                             qint64 invoiceId, QVariantList items, double total, QVariantList payments) {
  // Both early exits throw SyncStateError before anything is sent, which lets mirrorSale tell them
  // from a send that failed midway.
  if (businessId.trimmed().isEmpty()) {
    LocalLogService::log(CloudSyncService::kNoBusinessId);
    throw SyncStateError("BusinessId nulo o vacío.");
  }
  const std::optional<QString> uid = d->session.clients().auth.uid();
  if (!uid) {
    LocalLogService::log(CloudSyncService::kNoUid);
    throw SyncStateError(CloudSyncService::kNoSession.toStdString());
  }
  auto claim = d->session.claimBusiness(businessId, *uid);
  co_await std::move(claim);

  const QString key = CloudSyncService::closingKey(closureId);
  // Increments need no read of the closing document, and sends that overlap add up instead of
  // overwriting each other's totals.
  CloudMap closing{{"totalVenta", RestValue::increment(total)},
                   {"cantidadFacturas", RestValue::increment(1)},
                   {"idCierre", closureId},
                   {"ultimaActualizacion", RestValue::serverTimestamp}};
  addPaymentIncrements(closing, payments, 1.0);
  // Must not exist: a sale the upload pass sent first is not counted again.
  RestWrite sale(salesCollection(businessId, key) + QLatin1Char('/') + QString::number(invoiceId),
                 saleDocument(invoiceId, RestValue::serverTimestamp, hour, total, userName, items, payments));
  sale.mustNotExist = true;
  // Both writes go in one commit: when the sale document already exists, its precondition fails
  // the commit and the increments are not applied either.
  std::vector<RestWrite> writes{RestWrite(closingPath(businessId, key), std::move(closing), true), std::move(sale)};
  auto commit = d->session.clients().store.commit(std::move(writes), kSyncWriteTimeout);
  co_await std::move(commit);
}

QCoro::Task<SaleSyncOutcome> mirrorSale(SyncState d, QString businessId, QString userName, QString closureId, int hour,
                                        qint64 invoiceId, QVariantList items, double total, QVariantList payments) {
  // Set before the first wait, so a void that arrives during the send and finds no document knows
  // that one may still land.
  d->live.insert(invoiceId);
  std::exception_ptr failure;
  bool alreadyThere = false;
  try {
    auto task = commitSale(d, businessId, userName, closureId, hour, invoiceId, items, total, payments);
    co_await std::move(task);
  } catch (const FirestoreRestException& error) {
    // The document exists, so the sale was counted by an earlier commit. It is answered as sent,
    // only without the upload log line.
    if (error.isPreconditionFailed()) {
      alreadyThere = true;
    } else {
      failure = std::current_exception();
    }
  } catch (const SyncStateError&) {
    // Gave up (no business id, no identity): logged already, the pass sends it later.
    d->live.remove(invoiceId);
    // Only the waiting step is dropped here. voidInvoice handed the reversal to the queue
    // beforehand, and parking it did not take it out.
    d->voidedWhileLive.erase(invoiceId);
    throw;
  } catch (...) {
    // Held rather than rethrown, so that the live mark and a waiting reversal are dealt with
    // before the caller sees the failure.
    failure = std::current_exception();
  }
  // The mark must go before the reversal starts. Were it still set with the document missing,
  // reverseSale would park the reversal again and no mirror would be left to start it.
  d->live.remove(invoiceId);
  auto voided = d->voidedWhileLive.find(invoiceId);
  std::function<QCoro::Task<void>()> reversal;
  if (voided != d->voidedWhileLive.end()) {
    reversal = std::move(voided->second);
    d->voidedWhileLive.erase(voided);
  }
  if (failure) {
    const QString error = d->session.clients().auth.redact(exceptionText(failure));
    LocalLogService::log(CloudSyncService::kSaleSyncFailed, error);
    Console::print(QStringLiteral("⚠️ Error sincronizando venta: ") + error);
    // Its document may have landed anyway (lost answer): the void's reversal
    // runs now and finds it, or the upload pass's voided check does.
    if (reversal) detach(reversal(), QStringLiteral("CloudSyncService::syncVoidInvoice"));
    std::rethrow_exception(failure);
  }
  if (!alreadyThere)
    LocalLogService::log(CloudSyncService::kSaleUploaded + QString::number(invoiceId) +
                         QStringLiteral(" subida a la nube."));
  // Voided while its mirror ran: the reversal it had to leave waiting.
  if (reversal) detach(reversal(), QStringLiteral("CloudSyncService::syncVoidInvoice"));
  co_return SaleSyncOutcome::sent;
}

// Declared ahead because the two call each other: voidInvoice runs reverseSale, whose parked step
// starts voidInvoice again.
QCoro::Task<void> voidInvoice(SyncState d, std::optional<QString> businessId, QString closureId, qint64 invoiceId,
                              QVariantList payments, double total);

QCoro::Task<void> nothing() { co_return; }

// One reversal: read the sale document with its update time, decrement what
// it recorded, mark it voided, all only while it is unchanged. Answers false
// while the sale's live mirror has yet to land (the reversal then waits).
QCoro::Task<bool> reverseSale(SyncState d, QString businessId, QString closureId, qint64 invoiceId,
                              QVariantList payments, double total) {
  const QString key = CloudSyncService::closingKey(closureId);
  const QString salePath = salesCollection(businessId, key) + QLatin1Char('/') + QString::number(invoiceId);
  // Every round reads the document anew, so a retry works with its current amounts and update
  // time.
  for (int round = 1; round <= kReversalRounds; ++round) {
    auto read = d->session.clients().store.getDocument(salePath);
    const std::optional<RestDoc> doc = co_await std::move(read);
    if (!doc) {
      if (d->live.contains(invoiceId)) {
        // Its live mirror has not landed yet: reversed once it does. The
        // state holds the waiting reversal, so the reversal does not hold it.
        std::weak_ptr<CloudSyncService::State> weak = d;
        // An ordinary function that returns a task, not a coroutine: the captures are copied into
        // voidInvoice's parameters before it returns, so mirrorSale may destroy this step while
        // the task still runs. Adding a co_await here would break that.
        d->voidedWhileLive[invoiceId] = [weak, businessId, closureId, invoiceId, payments,
                                         total]() -> QCoro::Task<void> {
          const SyncState state = weak.lock();
          if (!state) return nothing();
          return voidInvoice(state, businessId, closureId, invoiceId, payments, total);
        };
        // The answer false makes voidInvoice leave the queue entry in place while the reversal
        // waits.
        co_return false;
      }
      LocalLogService::log(QStringLiteral("☁️ [Internal] Factura #") + QString::number(invoiceId) +
                           CloudSyncService::kVoidMissing);
      // Counts as settled, so the queue entry is removed. A sale and its increments share one
      // commit, so without the document nothing was added to the totals.
      co_return true;
    }
    if (doc->fields.value(QStringLiteral("anulada")).toBool()) co_return true;  // already reversed

    // What the document recorded; the amounts handed in only where it lacks them.
    const CloudValue& storedTotal = doc->fields.value(QStringLiteral("total"));
    // With 50 stored and 48 handed in, 50 is subtracted, because 50 is what the closing's total
    // was raised by.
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
    // A sale of 30 paid with 20 "Efectivo" and 10 "Visa" gives totalVenta -30, cantidadFacturas
    // -1, pagos_efectivo -20 and pagos_visa -10.
    addPaymentIncrements(closing, recorded, -1.0);
    RestWrite mark(salePath, CloudMap{{"anulada", true}, {"anulada_en", RestValue::serverTimestamp}}, true);
    // Ties the whole commit to the version just read. If two reversals overlap, the slower one
    // fails here with its decrements unapplied, reads again and stops at the anulada mark, so the
    // amounts are subtracted once.
    mark.updateTime = doc->updateTime;
    std::vector<RestWrite> writes{RestWrite(closingPath(businessId, key), std::move(closing), true), std::move(mark)};
    bool changedMeanwhile = false;
    try {
      auto commit = d->session.clients().store.commit(std::move(writes), kSyncWriteTimeout);
      co_await std::move(commit);
    } catch (const FirestoreRestException& error) {
      // Other failures go up to voidInvoice, which logs them and keeps the queue entry.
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

// Stores the reversal, tries it, and removes the entry only when reverseSale reports it settled. A
// failed reversal is logged and not thrown, so neither the register nor the resend loop sees it.
QCoro::Task<void> voidInvoice(SyncState d, std::optional<QString> businessId, QString closureId, qint64 invoiceId,
                              QVariantList payments, double total) {
  d->session.clients().calls.note(QStringLiteral("CloudSyncService::syncVoidInvoice"));
  LocalLogService::log(QStringLiteral("☁️ [Internal] Entrando a syncVoidInvoice. ID: ") +
                       QString::number(invoiceId));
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
  // resendReversal reads these same field names back, so change them in both places. A resend
  // passes through here again and replaces its own entry, since the key is the invoice number.
  auto save = d->queues.save(cloud_queue::kVoidReversals, key,
                             ordered_json{{"businessId", businessId->toStdString()},
                                          {"closureId", closureId.toStdString()},
                                          {"total", total},
                                          {"payments", std::move(recorded)}});
  co_await std::move(save);
  // Every way out from here must run release, or the exit would wait its full limit for a send
  // that has already ended.
  const std::function<void()> release = d->sends.track();
  if (!d->session.clients().auth.uid()) {
    LocalLogService::log(QStringLiteral("☁️ [Internal] Abortando reversión: sin uid de Firebase Auth."));
    release();
    co_return;
  }
  QString error;
  bool settled = false;
  try {
    auto reversal = reverseSale(d, *businessId, closureId, invoiceId, payments, total);
    settled = co_await std::move(reversal);
    if (settled) {
      auto remove = d->queues.remove(cloud_queue::kVoidReversals, key);
      co_await std::move(remove);
    }
  } catch (...) {
    error = syncErrorText(d);
  }
  if (!error.isEmpty()) {
    LocalLogService::log(CloudSyncService::kVoidFailed, error);
    Console::print(QStringLiteral("⚠️ Error revirtiendo venta anulada: ") + error);
  }
  release();
}

// The sales sharing one closing key, which go up in one commit.
struct SaleGroup {
  QString key;
  std::vector<PendingCloudSale> sales;
};

// Builds one commit: increments for the new sales only, but a document write for each sale. With
// sales of 10, 20 and 30 where the 20 is already stored, newCount is 2, totalVenta rises by 40,
// cantidadFacturas by 2, and three documents are written.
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
  // When all sales are already stored the closing document is left alone and only the sale
  // documents are written.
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

// Groups are committed one after the other, and a failing one throws, so the ids of groups already
// committed are not returned. Sending those sales again does not recount them, because existingIds
// then finds their documents.
QCoro::Task<QList<qint64>> sendBatch(SyncState d, QString businessId, std::vector<PendingCloudSale> sales) {
  QList<qint64> done;
  if (sales.empty()) co_return done;
  const std::optional<QString> uid = d->session.clients().auth.uid();
  if (!uid) throw SyncStateError(CloudSyncService::kNoSession.toStdString());
  auto claim = d->session.claimBusiness(businessId, *uid);
  co_await std::move(claim);

  std::vector<SaleGroup> groups;
  for (PendingCloudSale& sale : sales) {
    const QString key = CloudSyncService::closingKey(sale.closureId);
    auto it = std::find_if(groups.begin(), groups.end(), [&](const SaleGroup& g) { return g.key == key; });
    if (it == groups.end()) {
      groups.push_back({key, {}});
      // push_back may move the groups in memory, so the iterator is taken anew.
      it = std::prev(groups.end());
    }
    // The sale is moved out, so only the groups hold usable sales after this loop. The key had to
    // be computed before.
    it->sales.push_back(std::move(sale));
  }

  for (const SaleGroup& group : groups) {
    QStringList ids;
    for (const PendingCloudSale& sale : group.sales) ids << QString::number(sale.invoiceId);
    int newCount = 0;
    // A sale document written between the existence test and the commit
    // fails the commit's precondition: test again and rebuild, once.
    for (int round = 1;; ++round) {
      auto lookup = d->session.clients().store.existingIds(salesCollection(businessId, group.key), ids);
      const QSet<QString> existing = co_await std::move(lookup);
      // groupWrites starts newCount from zero, so a second round replaces the first round's count
      // instead of adding to it.
      std::vector<RestWrite> writes = groupWrites(businessId, group, existing, &newCount);
      bool raced = false;
      try {
        auto commit = d->session.clients().store.commit(std::move(writes), kBatchTimeout);
        co_await std::move(commit);
      } catch (const FirestoreRestException& error) {
        // Only a lost race in the first round is retried; a second one, or any other error, ends
        // the batch.
        if (!error.isPreconditionFailed() || round == 2) throw;
        raced = true;
      }
      if (!raced) break;
    }
    // Sales that were already stored are reported too, since the cloud holds them just as it holds
    // the new ones.
    for (const PendingCloudSale& sale : group.sales) done << sale.invoiceId;
    LocalLogService::log(QStringLiteral("☁️ %1 ventas subidas a %2 (%3 nuevas).")
                             .arg(group.sales.size())
                             .arg(group.key)
                             .arg(newCount));
  }
  co_return done;
}

// A missing or non-string field gives an empty text. For businessId that makes voidInvoice give up
// before it touches the queue, so the entry stays there.
QString entryText(const ordered_json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QCoro::Task<void> resendReversal(SyncState d, QString key, ordered_json entry) {
  bool isInteger = false;
  const qint64 invoiceId = key.toLongLong(&isInteger);
  // The throw reaches forEach, which remembers the first failure and still tries the other
  // entries.
  if (!isInteger) throw std::runtime_error("clave de factura no numérica: " + key.toStdString());
  QVariantList payments;
  for (const ordered_json& p : entry.value("payments", ordered_json::array()))
    payments.append(QVariantMap{{QStringLiteral("method"), entryText(p, "method")},
                                {QStringLiteral("amount"), p.value("amount", 0.0)}});
  // The fallback of 0.0 matters only when the sale document has no numeric total, as reverseSale
  // prefers the stored one.
  const double total = entry.contains("total") && entry["total"].is_number() ? entry["total"].get<double>() : 0.0;
  auto reversal =
      voidInvoice(d, entryText(entry, "businessId"), entryText(entry, "closureId"), invoiceId, payments, total);
  co_await std::move(reversal);
}

QCoro::Task<void> resendReversals(SyncState d) {
  QString error;
  try {
    // forEach walks a decoded copy and does not hold the queue lock while sending. That is what
    // lets voidInvoice save and remove entries of this same queue from inside the loop; holding
    // the lock would leave both waiting on each other.
    auto loop = d->queues.forEach(cloud_queue::kVoidReversals, [d](QString key, ordered_json entry) {
      return resendReversal(d, std::move(key), std::move(entry));
    });
    co_await std::move(loop);
  } catch (...) {
    // Failed reversals were already logged by voidInvoice, so what arrives here is, for example, a
    // key that is not a number or a store that cannot be read.
    error = syncErrorText(d);
  }
  if (!error.isEmpty())
    LocalLogService::log(QStringLiteral("⚠️ No se pudieron reintentar las reversiones de ventas anuladas"), error);
}

}  // namespace

QCoro::Task<SaleSyncOutcome> CloudSyncService::syncSale(QString businessId, QString userName, QString closureId,
                                                        int hour, qint64 invoiceId, QVariantList items, double total,
                                                        QVariantList payments) const {
  d_->session.clients().calls.note(QStringLiteral("CloudSyncService::syncSale"));
  return mirrorSale(d_, std::move(businessId), std::move(userName), std::move(closureId), hour, invoiceId,
                    std::move(items), total, std::move(payments));
}

QCoro::Task<void> CloudSyncService::syncVoidInvoice(std::optional<QString> businessId, QString closureId,
                                                    qint64 invoiceId, QVariantList payments, double total) const {
  // The call is noted inside voidInvoice and not here, so resent and parked reversals are noted as
  // well.
  return voidInvoice(d_, std::move(businessId), std::move(closureId), invoiceId, std::move(payments), total);
}

QCoro::Task<QList<qint64>> CloudSyncService::syncSalesBatch(QString businessId,
                                                            std::vector<PendingCloudSale> sales) const {
  return sendBatch(d_, std::move(businessId), std::move(sales));
}

QCoro::Task<void> CloudSyncService::retryPendingVoidReversals() const { return resendReversals(d_); }
