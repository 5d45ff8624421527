// The register's side of the cloud mirror: one queued send for openings,
// cash movements, personal-expense marks and closing reports, their resends
// and the closing notice.

#include "services/cloud/cloud_register_sync.h"

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include "base/async/detach.h"
#include "base/time/time_source.h"
#include "services/cloud/callable_function_client.h"
#include "services/cloud/firestore_rest_client.h"
#include "services/cloud/rest_auth_session.h"
#include "services/cloud/service_calls.h"
#include "services/log/local_log_service.h"

using namespace std::chrono_literals;
using nlohmann::ordered_json;

// Shared by the public object and the coroutines it starts, which hold their own pointers to it,
// so a send in progress can finish after the CloudRegisterSync is gone.
struct CloudRegisterSync::State {
  CloudSession session;
  CloudSyncQueues queues;
  CloudSendTracker sends;
  ordered_json lastReport;
};

namespace {

using RegisterState = std::shared_ptr<CloudRegisterSync::State>;

constexpr auto kMovementTimeout = 20s;
constexpr auto kWriteTimeout = 15s;
constexpr auto kNoticeTimeout = 20s;
// Pauses before the attempts of notifyClosed: one at once, one 5 s after the first failure, one 20
// s after the second, so 25 s of waiting at most besides the calls.
constexpr qint64 kNoticeWaitsMs[] = {0, 5000, 20000};

// For use inside a catch block, where the current exception is still there to be read; the text
// passes through the session's redact before it reaches a log.
QString errorText(const RegisterState& d) { return d->session.clients().auth.redact(currentExceptionText()); }

// Local date-time as ISO-8601 text without zone.
QString localIso(const QDateTime& at) { return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")); }

// Text with milliseconds is tried first, then plain ISO; text without a zone, as localIso writes
// it, is read as local time. Empty or unreadable text gives none, and the callers then fall back
// to the present moment.
std::optional<QDateTime> parseLocal(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
  if (!at.isValid()) return std::nullopt;
  return at;
}

ordered_json textOrNull(const std::optional<QString>& text) {
  return text ? ordered_json(text->toStdString()) : ordered_json(nullptr);
}

// A missing key and a value of another type both give empty text, so a null user stored by
// cashMovement comes back as the empty name it was.
QString text(const ordered_json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

std::optional<QString> optionalText(const ordered_json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// Throws where text and isTrue fall back to a default: without its numbers an entry cannot be tied
// to a closing or a movement. A number held as 12.0 is accepted and read as 12.
qint64 integer(const ordered_json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end() || !it->is_number()) throw std::runtime_error(std::string("entrada sin ") + key);
  return it->is_number_float() ? qint64(it->get<double>()) : it->get<qint64>();
}

bool isTrue(const ordered_json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_boolean() && it->get<bool>();
}

// What one register send differs in; the sequence itself is queuedSend's.
struct RegisterSend {
  QString businessId;
  qint64 closureId = 0;
  // The preference queue it waits in until the cloud holds it, counted in
  // flight meanwhile; empty: sent once, neither queued nor waited for.
  QString queue;
  QString id;
  // Stored under `id` before sending; none when it is there already (a
  // resend) or when there is nothing to resend it with.
  std::optional<ordered_json> entry;
  // The write under the closing document's path; answers whether the entry
  // leaves the queue.
  std::function<QCoro::Task<bool>(FirestoreRestClient store, QString path)> write;
  std::function<void()> sent;  // once it left the queue
  QString failedLog;           // logged with the error; the entry stays queued
};

// Stores the entry, finds the closing document (claiming the business),
// writes, and takes the entry out of its queue once the cloud holds it.
// Without a business id or an identity nothing is written and the entry
// waits. Never fails.
QCoro::Task<void> queuedSend(RegisterState d, RegisterSend send) {
  const bool queued = !send.queue.isEmpty();
  if (queued && send.entry) {
    // Stored before the network is touched, so the entry survives if the program ends during the
    // send and a later retry finds it.
    auto save = d->queues.save(send.queue, send.id, *send.entry);
    co_await std::move(save);
  }
  // The catch below takes every exception and nothing in the try returns, so release() at the end
  // is reached on success and failure alike. An early return added in between would leave this
  // send counted as in flight.
  const std::function<void()> release = queued ? d->sends.track() : std::function<void()>([] {});
  QString error;
  try {
    auto pathLookup = d->session.lookUpClosurePath(send.businessId, send.closureId);
    const std::optional<QString> path = co_await std::move(pathLookup);
    // No path is not a failure: nothing is written or logged, and a stored entry stays for a later
    // retry.
    if (path) {
      auto write = send.write(d->session.clients().store, *path);
      const bool done = co_await std::move(write);
      // writeFlag can answer false; the entry then stays queued and `sent` is not called.
      if (done && queued) {
        auto remove = d->queues.remove(send.queue, send.id);
        co_await std::move(remove);
      }
      if (done && send.sent) send.sent();
    }
  } catch (...) {
    error = errorText(d);
  }
  if (!error.isEmpty()) LocalLogService::log(send.failedLog, error);
  release();
}

// A failure arrives as an exception, so true is the only answer. The last argument of set asks for
// a merge, so fields not named here stay as they are.
QCoro::Task<bool> writeOpening(FirestoreRestClient store, QString path, qint64 closureId, double openingAmount) {
  // The zero increments create the totals without touching sales mirrored earlier.
  auto write = store.set(path,
                         CloudMap{{"idCierre", QString::number(closureId)},
                                  {"abierto", true},
                                  {"cerrado", false},
                                  {"montoApertura", openingAmount},
                                  {"fechaApertura", RestValue::serverTimestamp},
                                  {"ultimaActualizacion", RestValue::serverTimestamp},
                                  {"totalVenta", RestValue::increment(0)},
                                  {"cantidadFacturas", RestValue::increment(0)}},
                         true);
  co_await std::move(write);
  co_return true;
}

// Sends the movement document and the closing's running total in one commit, so that either both
// are stored or neither. A withdrawal of -150, for instance, is stored as retiro with monto 150
// and adds 150 to totalRetiros.
QCoro::Task<bool> writeMovement(FirestoreRestClient store, QString path, qint64 closureId, qint64 movementId,
                                std::optional<QString> description, QString methodName, bool personalExpense,
                                double amount, QString type, QString userName, QString atText) {
  const QString lowered = type.toLower();
  // Case does not matter, and a type with neither word, an empty one included, counts as a
  // withdrawal.
  const bool deposit = lowered.contains(QLatin1String("add")) || lowered.contains(QLatin1String("ingreso"));
  // The direction is carried by tipo and the choice of total, so the amount goes without its sign;
  // a negative one would lower the total.
  const double magnitude = std::abs(amount);
  CloudMap movement{{"tipo", deposit ? "ingreso" : "retiro"},
                    {"monto", magnitude},
                    {"metodo", methodName},
                    {"descripcion", description.value_or(QString())},
                    {"usuario", userName},
                    {"fecha", parseLocal(atText).value_or(TimeSource::current().localNow())}};
  if (!deposit) movement.set(QStringLiteral("gastoPersonal"), personalExpense);
  // Must not exist: a movement sent twice is counted once.
  RestWrite movementWrite(path + QStringLiteral("/movimientos/") + QString::number(movementId), std::move(movement));
  // This condition is what lets a movement be resent: if it exists, the whole commit is rejected
  // and the increment below is not applied again.
  movementWrite.mustNotExist = true;
  std::vector<RestWrite> writes{
      std::move(movementWrite),
      RestWrite(path,
                CloudMap{{"idCierre", QString::number(closureId)},
                         {deposit ? "totalIngresos" : "totalRetiros", RestValue::increment(magnitude)},
                         {"ultimaActualizacion", RestValue::serverTimestamp}},
                true)};
  try {
    auto commit = store.commit(std::move(writes), kMovementTimeout);
    co_await std::move(commit);
  } catch (const FirestoreRestException& storeError) {
    // Already there: the earlier commit counted it (all or nothing).
    if (!storeError.isPreconditionFailed()) throw;
  }
  co_return true;
}

// Uses update, which fails on a missing document, rather than a merging set: a set would create a
// movement holding only the mark, and the movement's own send would then take it as already
// counted.
QCoro::Task<bool> writeFlag(FirestoreRestClient store, QString path, qint64 movementId, bool value) {
  // False keeps the entry queued without a log line, because queuedSend logs only exceptions.
  // Exceptions of other types than the one caught here pass through to queuedSend and are logged
  // there.
  bool drop = true;
  try {
    auto update = store.update(path + QStringLiteral("/movimientos/") + QString::number(movementId),
                               CloudMap{{"gastoPersonal", value}}, kWriteTimeout);
    co_await std::move(update);
  } catch (const FirestoreRestException& storeError) {
    // Missing: the movement is not in the cloud (yet); its own send
    // carries the mark from its queue entry. Other store answers: kept.
    drop = storeError.isNotFound();
  }
  co_return drop;
}

// fechaCierre is the server's time when the write lands, so a report resent later gets the time of
// that resend; the register's own closedAt, when given, stays inside reporte.
QCoro::Task<bool> writeReport(FirestoreRestClient store, QString path, qint64 closureId, ordered_json report) {
  // Under merge the report is written field by field.
  auto write = store.set(path,
                         CloudMap{{"idCierre", QString::number(closureId)},
                                  {"abierto", false},
                                  {"cerrado", true},
                                  {"fechaCierre", RestValue::serverTimestamp},
                                  {"ultimaActualizacion", RestValue::serverTimestamp},
                                  {"reporte", CloudValue::fromJson(report)}},
                         true);
  co_await std::move(write);
  co_return true;
}

// Takes the clients by value, so a detached notice keeps its own copies. Each failed attempt
// writes its own log line, and after the third the task simply ends: nothing is queued for later.
QCoro::Task<void> notifyClosed(CloudClients cloud, QString businessId, qint64 closureId,
                               std::optional<QDateTime> closedAt) {
  TimeSource& clock = TimeSource::current();
  const QDateTime reference = closedAt.value_or(clock.localNow());
  // True when the closing falls on another local day than today: a closing at 23:58 announced at
  // 00:03 is expired, one announced at 23:59 is not. It is worked out once, so retries that cross
  // midnight send the same value.
  const bool expired = reference.toLocalTime().date() != clock.localNow().date();
  const ordered_json data{{"businessId", businessId.toStdString()}, {"closureId", closureId}, {"expired", expired}};
  for (const qint64 waitMs : kNoticeWaitsMs) {
    if (waitMs > 0) {
      auto pause = clock.sleep(waitMs);
      co_await std::move(pause);
    }
    QString error;
    try {
      const std::shared_ptr<const CallableFunctionClient> client = cloud.functions.client();
      auto call = client->call(QStringLiteral("notifyClosureClosed"), data, kNoticeTimeout);
      co_await std::move(call);
      co_return;
    } catch (...) {
      error = cloud.auth.redact(currentExceptionText());
    }
    LocalLogService::log(QStringLiteral("⚠️ No se pudo avisar el cierre #%1 a la app móvil").arg(closureId),
                         error);
  }
}

QCoro::Task<void> closureOpened(RegisterState d, QString businessId, qint64 closureId, double openingAmount) {
  const QString id = QString::number(closureId);
  RegisterSend send;
  send.businessId = businessId;
  send.closureId = closureId;
  send.write = [closureId, openingAmount](FirestoreRestClient store, QString path) {
    return writeOpening(store, path, closureId, openingAmount);
  };
  send.sent = [id] {
    LocalLogService::log(QStringLiteral("☁️ Apertura de caja #") + id + QStringLiteral(" enviada a la app móvil."));
  };
  send.failedLog = QStringLiteral("⚠️ No se pudo enviar la apertura de caja #") + id;
  auto task = queuedSend(d, std::move(send));
  co_await std::move(task);
}

// Serves first sends and resends alike; a resend comes back with the values of its queue entry,
// stores them again under the same number and is noted as a call too.
QCoro::Task<void> cashMovement(RegisterState d, QString businessId, qint64 closureId,
                               std::optional<QString> description, QString methodName, qint64 movementId,
                               bool personalExpense, double amount, QString type, QString userName,
                               std::optional<QDateTime> at) {
  d->session.clients().calls.note(QStringLiteral("CloudSyncService::syncCashMovement"));
  const QString id = QString::number(movementId);
  // Fixed once as text and used for both the entry and the write, so a movement resent the next
  // day keeps its original moment.
  const QString atText = localIso(at.value_or(TimeSource::current().localNow()));
  const std::optional<QString> user = userName.isEmpty() ? std::nullopt : std::optional<QString>(userName);
  RegisterSend send;
  send.businessId = businessId;
  send.closureId = closureId;
  send.queue = cloud_queue::kCashMovements;
  send.id = id;
  // resendMovement reads these keys back by name, and personalExpenseFlag changes personalExpense
  // in place, so the names must stay in step.
  send.entry = ordered_json{{"businessId", businessId.toStdString()},
                            {"closureId", closureId},
                            {"movementId", movementId},
                            {"type", type.toStdString()},
                            {"amount", amount},
                            {"method", methodName.toStdString()},
                            {"description", textOrNull(description)},
                            {"user", textOrNull(user)},
                            {"at", atText.toStdString()},
                            {"personalExpense", personalExpense}};
  send.write = [=](FirestoreRestClient store, QString path) {
    return writeMovement(store, path, closureId, movementId, description, methodName, personalExpense, amount, type,
                         userName, atText);
  };
  send.failedLog = QStringLiteral("⚠️ Movimiento de caja #") + id + QStringLiteral(" quedó pendiente de envío");
  auto task = queuedSend(d, std::move(send));
  co_await std::move(task);
}

// `entry` is stored first; none for a resend from the queue.
QCoro::Task<void> sendFlag(RegisterState d, QString businessId, qint64 closureId, qint64 movementId, bool value,
                           std::optional<ordered_json> entry) {
  const QString id = QString::number(movementId);
  RegisterSend send;
  send.businessId = businessId;
  send.closureId = closureId;
  send.queue = cloud_queue::kExpenseFlags;
  send.id = id;
  send.entry = std::move(entry);
  send.write = [movementId, value](FirestoreRestClient store, QString path) {
    return writeFlag(store, path, movementId, value);
  };
  send.failedLog =
      QStringLiteral("⚠️ Marca de gasto personal del retiro #") + id + QStringLiteral(" quedó pendiente");
  auto task = queuedSend(d, std::move(send));
  co_await std::move(task);
}

// Handles the mark in two places because the movement may still be waiting in its queue or may
// already be in the cloud: the queued copy is edited, and the mark is also queued on its own.
QCoro::Task<void> personalExpenseFlag(RegisterState d, QString businessId, qint64 closureId, qint64 movementId,
                                      bool personalExpense) {
  d->session.clients().calls.note(QStringLiteral("CloudSyncService::syncPersonalExpenseFlag"));
  const QString id = QString::number(movementId);
  // A movement still queued goes out with the mark.
  auto updateQueued = d->queues.edit(cloud_queue::kCashMovements, [id, personalExpense](ordered_json& queue) {
    const auto it = queue.find(id.toStdString());
    if (it == queue.end() || !it->is_object()) return false;
    (*it)["personalExpense"] = personalExpense;
    return true;
  });
  // Finished before the mark is sent: if the movement is not in the cloud, writeFlag lets the mark
  // go, and the queued movement must hold the new value by then.
  co_await std::move(updateQueued);
  auto send = sendFlag(d, businessId, closureId, movementId, personalExpense,
                       ordered_json{{"businessId", businessId.toStdString()},
                                    {"closureId", closureId},
                                    {"movementId", movementId},
                                    {"value", personalExpense}});
  co_await std::move(send);
}

QCoro::Task<void> closureReport(RegisterState d, QString businessId, qint64 closureId, ordered_json report) {
  // Set before anything is sent, so lastClosureReport has the report even when the send fails.
  d->lastReport = report;
  d->session.clients().calls.note(QStringLiteral("CloudSyncService::syncClosureReport"));
  const QString id = QString::number(closureId);
  RegisterSend send;
  send.businessId = businessId;
  send.closureId = closureId;
  send.queue = cloud_queue::kClosureReports;
  send.id = id;
  // An entry without a business could not be resent, so none is stored.
  if (!businessId.isEmpty()) send.entry = ordered_json{{"businessId", businessId.toStdString()}, {"report", report}};
  send.write = [closureId, report](FirestoreRestClient store, QString path) {
    return writeReport(store, path, closureId, report);
  };
  send.sent = [cloud = d->session.clients(), businessId, closureId, id, report] {
    LocalLogService::log(QStringLiteral("☁️ Reporte del cierre #") + id +
                         QStringLiteral(" enviado a la app móvil."));
    // A value that is not text is turned into its JSON form: a null closedAt becomes "null",
    // parseLocal gives none, and the notice counts the closing as today's.
    const auto closed = report.is_object() ? report.find("closedAt") : report.end();
    QString closedText;
    if (report.is_object() && closed != report.end())
      closedText = closed->is_string() ? QString::fromStdString(closed->get<std::string>())
                                       : QString::fromStdString(closed->dump());
    // Detached so that queuedSend goes straight on to release(); otherwise the pauses between
    // attempts would keep the report counted as in flight.
    detach(notifyClosed(cloud, businessId, closureId, parseLocal(closedText)),
           QStringLiteral("CloudRegisterSync::notifyClosureClosed"));
  };
  send.failedLog = QStringLiteral("⚠️ Reporte del cierre #") + id + QStringLiteral(" quedó pendiente de envío");
  auto task = queuedSend(d, std::move(send));
  co_await std::move(task);
}

QCoro::Task<void> resendReport(RegisterState d, QString key, ordered_json entry) {
  bool isInteger = false;
  const qint64 closureId = key.toLongLong(&isInteger);
  // toLongLong gives 0 for text that is no number, and without this check the report would go to
  // closing 0.
  if (!isInteger) throw std::runtime_error("clave de cierre no numérica: " + key.toStdString());
  // Goes through closureReport, so the resend stores the entry again, replaces lastReport and
  // sends the notice once it succeeds. An entry without a report sends an empty object.
  auto send = closureReport(d, text(entry, "businessId"), closureId, entry.value("report", ordered_json::object()));
  co_await std::move(send);
}

QCoro::Task<void> resendMovement(RegisterState d, QString, ordered_json entry) {
  // The numbers are required and throw when missing, while a missing amount becomes 0 and an
  // unreadable time becomes now. personalExpense comes from the entry, so a mark edited while the
  // movement waited goes out with it.
  auto send =
      cashMovement(d, text(entry, "businessId"), integer(entry, "closureId"), optionalText(entry, "description"),
                   text(entry, "method"), integer(entry, "movementId"), isTrue(entry, "personalExpense"),
                   entry.contains("amount") && entry["amount"].is_number() ? entry["amount"].get<double>() : 0.0,
                   text(entry, "type"), text(entry, "user"), parseLocal(text(entry, "at")));
  co_await std::move(send);
}

QCoro::Task<void> resendFlag(RegisterState d, QString, ordered_json entry) {
  // Calls sendFlag directly, so the movement queue is not edited again and no call is noted; no
  // entry is passed because this one is already stored.
  auto send = sendFlag(d, text(entry, "businessId"), integer(entry, "closureId"), integer(entry, "movementId"),
                       isTrue(entry, "value"), std::nullopt);
  co_await std::move(send);
}

using Resend = QCoro::Task<void> (*)(RegisterState, QString, ordered_json);

// Every entry of `queue` through `resend`; a failure is logged once.
QCoro::Task<void> resendQueue(RegisterState d, QString queue, Resend resend, QString failedLog) {
  QString error;
  try {
    // queuedSend logs a failed send itself and does not pass it on, so an entry that stays unsent
    // for that reason does not end up in the catch below.
    auto loop = d->queues.forEach(queue, [d, resend](QString key, ordered_json entry) {
      return resend(d, std::move(key), std::move(entry));
    });
    co_await std::move(loop);
  } catch (...) {
    error = errorText(d);
  }
  if (!error.isEmpty()) LocalLogService::log(failedLog, error);
}

QCoro::Task<void> resendMovementsThenFlags(RegisterState d) {
  // Movements before the marks that update them.
  const QString failed = QStringLiteral("⚠️ No se pudieron reintentar envíos de caja (");
  auto movements = resendQueue(d, cloud_queue::kCashMovements, resendMovement,
                               failed + cloud_queue::kCashMovements + QLatin1Char(')'));
  // Awaited to the end before the marks start: a mark sent ahead of its movement would be answered
  // with not found and dropped.
  co_await std::move(movements);
  auto flags =
      resendQueue(d, cloud_queue::kExpenseFlags, resendFlag, failed + cloud_queue::kExpenseFlags + QLatin1Char(')'));
  co_await std::move(flags);
}

}  // namespace

CloudRegisterSync::CloudRegisterSync(CloudSession session, CloudSyncQueues queues, CloudSendTracker sends)
    : d_(std::make_shared<State>(State{std::move(session), std::move(queues), std::move(sends), {}})) {}

QCoro::Task<void> CloudRegisterSync::syncClosureOpened(QString businessId, qint64 closureId,
                                                       double openingAmount) const {
  d_->session.clients().calls.note(QStringLiteral("CloudSyncService::syncClosureOpened"));
  return closureOpened(d_, std::move(businessId), closureId, openingAmount);
}

QCoro::Task<void> CloudRegisterSync::syncCashMovement(QString businessId, qint64 closureId,
                                                      std::optional<QString> description, QString methodName,
                                                      qint64 movementId, bool personalExpense, double amount,
                                                      QString type, QString userName,
                                                      std::optional<QDateTime> at) const {
  return cashMovement(d_, std::move(businessId), closureId, std::move(description), std::move(methodName), movementId,
                      personalExpense, amount, std::move(type), std::move(userName), std::move(at));
}

QCoro::Task<void> CloudRegisterSync::syncPersonalExpenseFlag(QString businessId, qint64 closureId, qint64 movementId,
                                                             bool personalExpense) const {
  return personalExpenseFlag(d_, std::move(businessId), closureId, movementId, personalExpense);
}

QCoro::Task<void> CloudRegisterSync::syncClosureReport(QString businessId, qint64 closureId,
                                                       ordered_json report) const {
  return closureReport(d_, std::move(businessId), closureId, std::move(report));
}

ordered_json CloudRegisterSync::lastClosureReport() const { return d_->lastReport; }

QCoro::Task<void> CloudRegisterSync::retryPendingClosureReports() const {
  return resendQueue(d_, cloud_queue::kClosureReports, resendReport,
                     QStringLiteral("⚠️ No se pudieron reintentar los reportes de cierre"));
}

QCoro::Task<void> CloudRegisterSync::retryPendingCashMovements() const { return resendMovementsThenFlags(d_); }

// Sends the notice alone, without a report; failed calls end in the log and not with the caller.
QCoro::Task<void> CloudRegisterSync::notifyClosureClosed(QString businessId, qint64 closureId,
                                                         std::optional<QDateTime> closedAt) const {
  return notifyClosed(d_->session.clients(), std::move(businessId), closureId, std::move(closedAt));
}
