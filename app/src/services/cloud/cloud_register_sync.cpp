// The register's side of CloudSyncService: openings, cash movements,
// personal-expense marks and closing reports, their queues and resends, the
// closing notice and the exit wait.

#include "services/cloud/cloud_sync_service.h"

#include <QCoreApplication>
#include <cmath>
#include <coroutine>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/async/detach.h"
#include "base/async/within.h"
#include "base/time/time_source.h"
#include "services/cloud/callable_function_client.h"
#include "services/cloud/cloud_sync_queues.h"
#include "services/cloud/firestore_rest_client.h"
#include "services/cloud/rest_auth_session.h"
#include "services/cloud/service_call_log.h"
#include "services/log/local_log_service.h"

using namespace std::chrono_literals;
using nlohmann::ordered_json;

namespace {

constexpr auto kMovementTimeout = 20s;
constexpr auto kWriteTimeout = 15s;
constexpr auto kNoticeTimeout = 20s;
constexpr qint64 kFlushLimitMs = 8000;
constexpr qint64 kNoticeWaitsMs[] = {0, 5000, 20000};

// One register send in flight; the exit waits for it.
struct Completion {
  bool done = false;
  std::vector<std::coroutine_handle<>> waiters;
};

struct InFlight {
  int next = 0;
  std::map<int, std::shared_ptr<Completion>> sends;
};

InFlight& inFlight() {
  static InFlight f;
  return f;
}

// Holds a plain pointer: GCC 12 can destroy a co_await operand twice.
struct CompletionAwaiter {
  Completion* completion;
  bool await_ready() const noexcept { return completion->done; }
  void await_suspend(std::coroutine_handle<> h) { completion->waiters.push_back(h); }
  void await_resume() const noexcept {}
};

QCoro::Task<void> waitAll(std::vector<std::shared_ptr<Completion>> sends) {
  for (const auto& send : sends) {
    CompletionAwaiter wait{send.get()};
    co_await wait;
  }
}

QString errorText() { return RestAuthSession::redact(currentExceptionText()); }

// Local date-time as ISO-8601 text without zone.
QString localIso(const QDateTime& at) {
  return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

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

QString text(const ordered_json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

std::optional<QString> optionalText(const ordered_json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

qint64 integer(const ordered_json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end() || !it->is_number()) throw std::runtime_error(std::string("entrada sin ") + key);
  return it->is_number_float() ? qint64(it->get<double>()) : it->get<qint64>();
}

bool isTrue(const ordered_json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_boolean() && it->get<bool>();
}

nlohmann::ordered_json& lastReport() {
  static nlohmann::ordered_json report;
  return report;
}

QCoro::Task<void> _sendPersonalExpenseFlag(QString businessId, qint64 closureId, qint64 movementId, bool value) {
  const std::function<void()> release = CloudSyncService::_track();
  const QString id = QString::number(movementId);
  QString error;
  try {
    auto pathLookup = CloudSyncService::_closurePath(businessId, closureId);
    const std::optional<QString> path = co_await std::move(pathLookup);
    if (path) {
      bool drop = true;
      try {
        auto update = CloudDocs::update(*path + QStringLiteral("/movimientos/") + id, CloudMap{{"gastoPersonal", value}},
                                        kWriteTimeout);
        co_await std::move(update);
      } catch (const FirestoreRestException& storeError) {
        // Missing: the movement is not in the cloud (yet); its own send
        // carries the mark from its queue entry. Other store answers: kept.
        drop = storeError.isNotFound();
      }
      if (drop) {
        auto remove = cloud_queue::remove(cloud_queue::kExpenseFlags, id);
        co_await std::move(remove);
      }
    }
  } catch (...) {
    error = errorText();
  }
  if (!error.isEmpty())
    LocalLogService::log(QStringLiteral("⚠️ Marca de gasto personal del retiro #") + id + QStringLiteral(" quedó pendiente"),
                         error);
  release();
}

QCoro::Task<void> _sendPendingMovement(QString, ordered_json entry) {
  auto send = CloudSyncService::syncCashMovement(
      text(entry, "businessId"), integer(entry, "closureId"), optionalText(entry, "description"), text(entry, "method"),
      integer(entry, "movementId"), isTrue(entry, "personalExpense"),
      entry.contains("amount") && entry["amount"].is_number() ? entry["amount"].get<double>() : 0.0,
      text(entry, "type"), text(entry, "user"), parseLocal(text(entry, "at")));
  co_await std::move(send);
}

QCoro::Task<void> _sendPendingFlag(QString, ordered_json entry) {
  auto send = _sendPersonalExpenseFlag(text(entry, "businessId"), integer(entry, "closureId"),
                                       integer(entry, "movementId"), isTrue(entry, "value"));
  co_await std::move(send);
}

using Sender = std::function<QCoro::Task<void>(QString, ordered_json)>;

QCoro::Task<void> _retryPendingMap(QString key, Sender send, QString failedLog) {
  QString error;
  try {
    auto loop = cloud_queue::forEach(key, send);
    co_await std::move(loop);
  } catch (...) {
    error = errorText();
  }
  if (!error.isEmpty()) LocalLogService::log(failedLog, error);
}

}  // namespace

std::function<void()> CloudSyncService::_track() {
  const int id = ++inFlight().next;
  auto completion = std::make_shared<Completion>();
  inFlight().sends[id] = completion;
  return [id, completion] {
    if (completion->done) return;
    completion->done = true;
    inFlight().sends.erase(id);
    std::vector<std::coroutine_handle<>> waiters = std::move(completion->waiters);
    for (auto h : waiters) h.resume();
  };
}

int CloudSyncService::pendingSends() { return int(inFlight().sends.size()); }

QCoro::Task<void> CloudSyncService::flushPending() {
  ServiceCallLog::record(QStringLiteral("CloudSyncService::flushPending"));
  if (inFlight().sends.empty()) co_return;
  std::vector<std::shared_ptr<Completion>> sends;
  for (const auto& [id, send] : inFlight().sends) sends.push_back(send);
  LocalLogService::log(QStringLiteral("☁️ Esperando %1 envío(s) de caja antes de salir…").arg(sends.size()));
  auto wait = waitAll(std::move(sends));
  auto capped = withinVoid(std::move(wait), kFlushLimitMs, TimeSource::current());
  co_await std::move(capped);
}

QCoro::Task<void> CloudSyncService::syncClosureOpened(QString businessId, qint64 closureId, double openingAmount) {
  ServiceCallLog::record(QStringLiteral("CloudSyncService::syncClosureOpened"));
  if (recordingOnly()) co_return;
  const QString id = QString::number(closureId);
  QString error;
  try {
    auto pathLookup = _closurePath(businessId, closureId);
    const std::optional<QString> path = co_await std::move(pathLookup);
    if (!path) co_return;
    // The zero increments create the totals without touching sales mirrored earlier.
    auto write = CloudDocs::set(*path,
                                CloudMap{{"idCierre", id},
                                         {"abierto", true},
                                         {"cerrado", false},
                                         {"montoApertura", openingAmount},
                                         {"fechaApertura", RestValue::serverTimestamp},
                                         {"ultimaActualizacion", RestValue::serverTimestamp},
                                         {"totalVenta", RestValue::increment(0)},
                                         {"cantidadFacturas", RestValue::increment(0)}},
                                true);
    co_await std::move(write);
    LocalLogService::log(QStringLiteral("☁️ Apertura de caja #") + id + QStringLiteral(" enviada a la app móvil."));
  } catch (...) {
    error = errorText();
  }
  if (!error.isEmpty()) LocalLogService::log(QStringLiteral("⚠️ No se pudo enviar la apertura de caja #") + id, error);
}

QCoro::Task<void> CloudSyncService::syncCashMovement(QString businessId, qint64 closureId,
                                                     std::optional<QString> description, QString methodName,
                                                     qint64 movementId, bool personalExpense, double amount,
                                                     QString type, QString userName, std::optional<QDateTime> at) {
  ServiceCallLog::record(QStringLiteral("CloudSyncService::syncCashMovement"));
  if (recordingOnly()) co_return;
  const QString id = QString::number(movementId);
  const QString atText = localIso(at.value_or(TimeSource::current().localNow()));
  const std::optional<QString> user = userName.isEmpty() ? std::nullopt : std::optional<QString>(userName);
  ordered_json entry{{"businessId", businessId.toStdString()},
                     {"closureId", closureId},
                     {"movementId", movementId},
                     {"type", type.toStdString()},
                     {"amount", amount},
                     {"method", methodName.toStdString()},
                     {"description", textOrNull(description)},
                     {"user", textOrNull(user)},
                     {"at", atText.toStdString()},
                     {"personalExpense", personalExpense}};
  auto save = cloud_queue::save(cloud_queue::kCashMovements, id, std::move(entry));
  co_await std::move(save);

  const std::function<void()> release = _track();
  QString error;
  try {
    auto pathLookup = _closurePath(businessId, closureId);
    const std::optional<QString> path = co_await std::move(pathLookup);
    if (path) {
      const QString lowered = type.toLower();
      const bool deposit = lowered.contains(QLatin1String("add")) || lowered.contains(QLatin1String("ingreso"));
      const double magnitude = std::abs(amount);
      CloudMap movement{{"tipo", deposit ? "ingreso" : "retiro"},
                        {"monto", magnitude},
                        {"metodo", methodName},
                        {"descripcion", description.value_or(QString())},
                        {"usuario", userName},
                        {"fecha", parseLocal(atText).value_or(TimeSource::current().localNow())}};
      if (!deposit) movement.set(QStringLiteral("gastoPersonal"), personalExpense);
      // Must not exist: a movement sent twice is counted once.
      RestWrite movementWrite(*path + QStringLiteral("/movimientos/") + id, std::move(movement));
      movementWrite.mustNotExist = true;
      std::vector<RestWrite> writes{
          std::move(movementWrite),
          RestWrite(*path,
                    CloudMap{{"idCierre", QString::number(closureId)},
                             {deposit ? "totalIngresos" : "totalRetiros", RestValue::increment(magnitude)},
                             {"ultimaActualizacion", RestValue::serverTimestamp}},
                    true)};
      try {
        auto commit = CloudDocs::commit(std::move(writes), kMovementTimeout);
        co_await std::move(commit);
      } catch (const FirestoreRestException& storeError) {
        // Already there: the earlier commit counted it (all or nothing).
        if (!storeError.isPreconditionFailed()) throw;
      }
      auto remove = cloud_queue::remove(cloud_queue::kCashMovements, id);
      co_await std::move(remove);
    }
  } catch (...) {
    error = errorText();
  }
  if (!error.isEmpty())
    LocalLogService::log(QStringLiteral("⚠️ Movimiento de caja #") + id + QStringLiteral(" quedó pendiente de envío"), error);
  release();
}

QCoro::Task<void> CloudSyncService::syncPersonalExpenseFlag(QString businessId, qint64 closureId, qint64 movementId,
                                                            bool personalExpense) {
  ServiceCallLog::record(QStringLiteral("CloudSyncService::syncPersonalExpenseFlag"));
  if (recordingOnly()) co_return;
  const QString id = QString::number(movementId);
  // _updatePendingMovement: a movement still queued goes out with the mark.
  auto updateQueued = cloud_queue::edit(cloud_queue::kCashMovements, [id, personalExpense](ordered_json& queue) {
    const auto it = queue.find(id.toStdString());
    if (it == queue.end() || !it->is_object()) return false;
    (*it)["personalExpense"] = personalExpense;
    return true;
  });
  co_await std::move(updateQueued);
  auto save = cloud_queue::save(cloud_queue::kExpenseFlags, id,
                                ordered_json{{"businessId", businessId.toStdString()},
                                             {"closureId", closureId},
                                             {"movementId", movementId},
                                             {"value", personalExpense}});
  co_await std::move(save);
  auto send = _sendPersonalExpenseFlag(businessId, closureId, movementId, personalExpense);
  co_await std::move(send);
}

QCoro::Task<void> CloudSyncService::syncClosureReport(QString businessId, qint64 closureId, ordered_json report) {
  lastReport() = report;
  ServiceCallLog::record(QStringLiteral("CloudSyncService::syncClosureReport"));
  if (recordingOnly()) co_return;
  const QString id = QString::number(closureId);
  if (!businessId.isEmpty()) {
    auto save = cloud_queue::save(cloud_queue::kClosureReports, id,
                                  ordered_json{{"businessId", businessId.toStdString()}, {"report", report}});
    co_await std::move(save);
  }
  const std::function<void()> release = _track();
  QString error;
  try {
    auto pathLookup = _closurePath(businessId, closureId);
    const std::optional<QString> path = co_await std::move(pathLookup);
    if (path) {
      // Under merge the report is written field by field.
      auto write = CloudDocs::set(*path,
                                  CloudMap{{"idCierre", id},
                                           {"abierto", false},
                                           {"cerrado", true},
                                           {"fechaCierre", RestValue::serverTimestamp},
                                           {"ultimaActualizacion", RestValue::serverTimestamp},
                                           {"reporte", CloudValue::fromJson(report)}},
                                  true);
      co_await std::move(write);
      auto remove = cloud_queue::remove(cloud_queue::kClosureReports, id);
      co_await std::move(remove);
      LocalLogService::log(QStringLiteral("☁️ Reporte del cierre #") + id + QStringLiteral(" enviado a la app móvil."));
      const auto closed = report.is_object() ? report.find("closedAt") : report.end();
      QString closedText;
      if (report.is_object() && closed != report.end())
        closedText = closed->is_string() ? QString::fromStdString(closed->get<std::string>())
                                         : QString::fromStdString(closed->dump());
      detach(_notifyClosureClosed(businessId, closureId, parseLocal(closedText)),
             QStringLiteral("CloudSyncService::_notifyClosureClosed"));
    }
  } catch (...) {
    error = errorText();
  }
  if (!error.isEmpty())
    LocalLogService::log(QStringLiteral("⚠️ Reporte del cierre #") + id + QStringLiteral(" quedó pendiente de envío"), error);
  release();
}

nlohmann::ordered_json CloudSyncService::lastClosureReport() { return lastReport(); }

QCoro::Task<void> CloudSyncService::_notifyClosureClosed(QString businessId, qint64 closureId,
                                                         std::optional<QDateTime> closedAt) {
  TimeSource& clock = TimeSource::current();
  const QDateTime reference = closedAt.value_or(clock.localNow());
  const bool expired = reference.toLocalTime().date() != clock.localNow().date();
  const ordered_json data{{"businessId", businessId.toStdString()}, {"closureId", closureId}, {"expired", expired}};
  for (const qint64 waitMs : kNoticeWaitsMs) {
    if (waitMs > 0) {
      auto pause = clock.sleep(waitMs);
      co_await std::move(pause);
    }
    QString error;
    try {
      const std::shared_ptr<const CallableFunctionClient> client = CallableFunctionClient::shared();
      auto call = client->call(QStringLiteral("notifyClosureClosed"), data, kNoticeTimeout);
      co_await std::move(call);
      co_return;
    } catch (...) {
      error = errorText();
    }
    LocalLogService::log(QStringLiteral("⚠️ No se pudo avisar el cierre #%1 a la app móvil").arg(closureId), error);
  }
}

QCoro::Task<void> CloudSyncService::retryPendingClosureReports() {
  if (recordingOnly()) co_return;
  QString error;
  try {
    auto loop = cloud_queue::forEach(cloud_queue::kClosureReports, [](QString key, ordered_json entry) {
      bool isInteger = false;
      const qint64 closureId = key.toLongLong(&isInteger);
      if (!isInteger) throw std::runtime_error("clave de cierre no numérica: " + key.toStdString());
      return syncClosureReport(text(entry, "businessId"), closureId, entry.value("report", ordered_json::object()));
    });
    co_await std::move(loop);
  } catch (...) {
    error = errorText();
  }
  if (!error.isEmpty()) LocalLogService::log(QStringLiteral("⚠️ No se pudieron reintentar los reportes de cierre"), error);
}

QCoro::Task<void> CloudSyncService::retryPendingCashMovements() {
  if (recordingOnly()) co_return;
  // Movements before the marks that update them.
  const QString failed = QStringLiteral("⚠️ No se pudieron reintentar envíos de caja (");
  auto movements = _retryPendingMap(cloud_queue::kCashMovements, _sendPendingMovement,
                                    failed + cloud_queue::kCashMovements + QLatin1Char(')'));
  co_await std::move(movements);
  auto flags = _retryPendingMap(cloud_queue::kExpenseFlags, _sendPendingFlag,
                                failed + cloud_queue::kExpenseFlags + QLatin1Char(')'));
  co_await std::move(flags);
}

QCoro::Task<void> CloudSyncService::retryPendingVoidReversals() {
  if (recordingOnly()) co_return;
  auto loop = _retryPendingMap(
      cloud_queue::kVoidReversals,
      [](QString key, ordered_json entry) -> QCoro::Task<void> {
        bool isInteger = false;
        const qint64 invoiceId = key.toLongLong(&isInteger);
        if (!isInteger) throw std::runtime_error("clave de factura no numérica: " + key.toStdString());
        QVariantList payments;
        for (const ordered_json& p : entry.value("payments", ordered_json::array()))
          payments.append(QVariantMap{{QStringLiteral("method"), text(p, "method")},
                                      {QStringLiteral("amount"), p.value("amount", 0.0)}});
        const double total = entry.contains("total") && entry["total"].is_number() ? entry["total"].get<double>() : 0.0;
        return syncVoidInvoice(text(entry, "businessId"), text(entry, "closureId"), invoiceId, payments, total);
      },
      QStringLiteral("⚠️ No se pudieron reintentar las reversiones de ventas anuladas"));
  co_await std::move(loop);
}
