/*
 * Turns the device documents of one business into polled lists and writes the owner's answers back
 * with retries. Both watches share one path: a poll runs loadDevices, which lists the collection,
 * converts each document and passes the result to a shaping function that sorts or filters it. The
 * two writing coroutines keep their own copy of the store client and turn a failed store call into
 * a redacted log line instead of an exception.
 */
#include "services/cloud/mobile_device_access_service.h"

#include <algorithm>

#include "base/async/detach.h"
#include "services/cloud/rest_auth_session.h"
#include "services/log/local_log_service.h"

const QString MobileDeviceAccessService::kAnswered = QStringLiteral("📱 Celular ");
const QString MobileDeviceAccessService::kAnswerFailed = QStringLiteral("⚠️ No se pudo responder al celular ");
const QString MobileDeviceAccessService::kApprovalFailed =
    QStringLiteral("⚠️ No se pudo activar la aprobación de celulares");

namespace {

// A present value as text; none when absent or null.
std::optional<QString> textOf(const CloudMap& data, const char* key) {
  const CloudValue& value = data.value(QString::fromLatin1(key));
  if (value.isNull()) return std::nullopt;
  if (value.isString()) return value.toString();
  // A value of another type still counts as present, so a number stored as the name shows as its
  // text, not as the default.
  return value.toText();
}

// The parameters are taken by value because the coroutine's frame must own them while the listing
// is awaited; references could dangle by then.
QCoro::Task<std::vector<MobileDevice>> loadDevices(
    FirestoreRestClient store, QString businessId,
    std::function<std::vector<MobileDevice>(std::vector<MobileDevice>)> shape) {
  auto listing = store.list(QStringLiteral("negocios/") + businessId + QStringLiteral("/dispositivos"));
  const std::vector<RestDoc> docs = co_await std::move(listing);
  std::vector<MobileDevice> devices;
  devices.reserve(docs.size());
  for (const RestDoc& doc : docs) devices.push_back(MobileDevice::fromData(doc.id, doc.fields));
  co_return shape(std::move(devices));
}

}  // namespace

MobileDevice MobileDevice::fromData(QString id, const CloudMap& data) {
  MobileDevice device;
  device.id = std::move(id);
  // The defaults replace only absent or null fields. A stored empty text stays empty, so an empty
  // "estado" does not count as "pendiente".
  device.nombre = textOf(data, "nombre").value_or(QStringLiteral("Celular"));
  device.plataforma = textOf(data, "plataforma").value_or(QString());
  device.estado = textOf(data, "estado").value_or(QStringLiteral("pendiente"));
  const CloudValue& previo = data.value(QStringLiteral("previo"));
  device.previo = previo.isBool() && previo.toBool();
  const CloudValue& asked = data.value(QStringLiteral("solicitadoEn"));
  // Two stored forms of a time are accepted; with any other type the field stays unset, which
  // watchAll sorts last.
  if (asked.isTimestamp()) {
    device.solicitadoEn = std::get<CloudTimestamp>(asked.storage()).toDateTime().toLocalTime();
  } else if (asked.isDateTime()) {
    device.solicitadoEn = std::get<QDateTime>(asked.storage()).toLocalTime();
  }
  return device;
}

std::shared_ptr<MobileDeviceStream> MobileDeviceAccessService::watch(
    const FirestoreRestClient& store, QString businessId,
    std::function<std::vector<MobileDevice>(std::vector<MobileDevice>)> shape) {
  // Every poll starts a new loadDevices with copies of the captures, so a load in progress does
  // not depend on this lambda staying alive.
  return store.poll<std::vector<MobileDevice>>(
      [store, businessId, shape] { return loadDevices(store, businessId, shape); }, kPollInterval);
}

std::shared_ptr<MobileDeviceStream> MobileDeviceAccessService::watchAll(const FirestoreRestClient& store,
                                                                        QString businessId) {
  return watch(store, std::move(businessId), [](std::vector<MobileDevice> devices) {
    std::stable_sort(devices.begin(), devices.end(), [](const MobileDevice& a, const MobileDevice& b) {
      // With times 10:00, none and 12:00 the order becomes 12:00, 10:00, none. Two devices without
      // a time compare as equal, and the stable sort keeps them in the store's order.
      if (!a.solicitadoEn || !b.solicitadoEn) return a.solicitadoEn.has_value() && !b.solicitadoEn.has_value();
      return *a.solicitadoEn > *b.solicitadoEn;
    });
    return devices;
  });
}

std::shared_ptr<MobileDeviceStream> MobileDeviceAccessService::watchPending(const FirestoreRestClient& store,
                                                                            QString businessId) {
  return watch(store, std::move(businessId), [](std::vector<MobileDevice> devices) {
    std::erase_if(devices, [](const MobileDevice& d) { return d.estado != QLatin1String("pendiente"); });
    return devices;
  });
}

QCoro::Task<bool> MobileDeviceAccessService::setStatus(FirestoreRestClient store, QString businessId, QString deviceId,
                                                       QString estado) {
  const QString path = QStringLiteral("negocios/") + businessId + QStringLiteral("/dispositivos/") + deviceId;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    // Carries the failure out of the handlers, because C++ does not allow the co_await of the
    // pause inside a catch block.
    QString error;
    try {
      auto update = store.update(path, CloudMap{{"estado", estado}, {"respondidoEn", RestValue::serverTimestamp}},
                                 FirestoreRestClient::kGetTimeout);
      co_await std::move(update);
      LocalLogService::log(kAnswered + deviceId + QStringLiteral(" → ") + estado);
      co_return true;
    } catch (const FirestoreRestException& failure) {
      // The phone withdrew its request or the document was deleted.
      if (failure.isNotFound()) co_return true;
      error = failure.toString();
    } catch (...) {
      error = currentExceptionText();
    }
    LocalLogService::log(kAnswerFailed + deviceId, store.auth().redact(error));
    // The wait grows with the attempt and also follows the last one, so false arrives only after
    // 12 seconds of pauses.
    auto pause = store.timeSource()->sleep(kStatusRetryStepMs * attempt);
    co_await std::move(pause);
  }
  co_return false;
}

QCoro::Task<void> MobileDeviceAccessService::enableApproval(FirestoreRestClient store, QString businessId) {
  const std::optional<QString> uid = store.auth().uid();
  // Read once before the loop: no owner means nothing to write, and every attempt then names the
  // same owner even if the session changes during a wait.
  if (!uid) co_return;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    QString error;
    try {
      auto write = store.set(QStringLiteral("negocios/") + businessId,
                             CloudMap{{"ownerUid", *uid}, {"aprobacionDispositivos", true}}, true);
      co_await std::move(write);
      // The first success ends the loop. After three failures the coroutine also ends normally, so
      // a caller can learn of the failure only from the log.
      co_return;
    } catch (...) {
      error = currentExceptionText();
    }
    LocalLogService::log(kApprovalFailed, store.auth().redact(error));
    auto pause = store.timeSource()->sleep(kApprovalRetryWaitMs);
    co_await std::move(pause);
  }
}
