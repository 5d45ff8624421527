#pragma once
// The phones that asked for access to the business's mirrored data (device
// documents under negocios/<business>/dispositivos) and the owner's answers.
// Static over the document store it is given, UI thread only. Streams poll the collection every 15 seconds, one
// polling per listener, and never report errors.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "services/cloud/firestore_rest_client.h"

struct MobileDevice {
  QString id;
  QString nombre;                         // "Celular" when absent
  QString plataforma;                     // empty when absent; "ios" selects the iPhone icon
  QString estado;                         // "pendiente" when absent
  bool previo = false;                    // only the stored boolean true
  std::optional<QDateTime> solicitadoEn;  // local; none when absent or not a timestamp

  static MobileDevice fromData(QString id, const CloudMap& data);
  bool operator==(const MobileDevice&) const = default;
};

using MobileDeviceStream = PollStream<std::vector<MobileDevice>>;

class MobileDeviceAccessService {
public:
  static constexpr std::chrono::milliseconds kPollInterval{15000};
  static constexpr int kAttempts = 3;
  static constexpr qint64 kStatusRetryStepMs = 2000;  // 2, 4, 6 s
  static constexpr qint64 kApprovalRetryWaitMs = 20000;

  static const QString kAnswered;        // "📱 Celular " + id + " → " + estado
  static const QString kAnswerFailed;    // "⚠️ No se pudo responder al celular " + id
  static const QString kApprovalFailed;  // "⚠️ No se pudo activar la aprobación de celulares"

  // Every device, newest request first (no request time: last).
  static std::shared_ptr<MobileDeviceStream> watchAll(const FirestoreRestClient& store, QString businessId);
  // The devices still "pendiente", in the store's order.
  static std::shared_ptr<MobileDeviceStream> watchPending(const FirestoreRestClient& store, QString businessId);
  // True when stored or when the device document no longer exists; false
  // after three failed attempts.
  static QCoro::Task<bool> setStatus(FirestoreRestClient store, QString businessId, QString deviceId, QString estado);
  // Marks the business as requiring device approval. Never fails.
  static QCoro::Task<void> enableApproval(FirestoreRestClient store, QString businessId);

  static std::shared_ptr<MobileDeviceStream> watch(
      const FirestoreRestClient& store, QString businessId,
      std::function<std::vector<MobileDevice>(std::vector<MobileDevice>)> shape);
};
