#pragma once
// The phones asking for access, answered in one prompt at a time over any
// page but the sales screen, without widgets: the layer gives the location
// and opens and closes the prompt, the cloud side is the device service.
//
// Only phones this installation approved itself (kept per business in the
// preferences) are approved again without a prompt; the request's own
// `previo` mark alone is the phone's word and is not trusted.
//
//   DeviceRequestController c(ref, {location, openPrompt, closePrompt});   // follows the business id
//   c.routeChanged();                                                      // after every navigation

#include "base/state/provider_container.h"
#include "services/cloud/mobile_device_access_service.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct GeneralSettingsModel;

// The business id the phones are watched for: the settings' `cloudBusinessId`
// when its trimmed length is at least 3, else none.
std::optional<QString> mobileBusinessId(const GeneralSettingsModel* settings);

// The phones this installation approved, per business, in the preferences.
namespace device_approvals {
QString key(const QString& businessId);
QCoro::Task<QStringList> load(QString businessId);
// A stored "aprobado" adds the phone; "rechazado" or "revocado" removes it.
QCoro::Task<void> record(QString businessId, QString deviceId, QString estado);
// setStatus through the device service, then `record` when it was stored.
QCoro::Task<bool> answer(FirestoreRestClient store, QString businessId, QString deviceId, QString estado);
}  // namespace device_approvals

class DeviceRequestController : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kAnsweredMs = 45000;
  static const QString kWatchFailed;  // "⚠️ No se pudieron leer las solicitudes de celulares"

  using Answer = std::function<void(std::optional<bool>)>;
  struct Prompter {
    std::function<QString()> location;  // empty when it cannot be read
    // Shows the prompt for the phone; `answered` gets true, false, or none
    // when it was removed. False when there is no navigator to show it on.
    std::function<bool(const MobileDevice&, Answer answered)> open;
    std::function<void()> close;  // removes the open prompt (answered with none)
  };
  struct Cloud {
    std::function<std::shared_ptr<MobileDeviceStream>(QString)> watchPending;
    std::function<QCoro::Task<bool>(QString, QString, QString)> setStatus;
    std::function<QCoro::Task<void>(QString)> enableApproval;
    // The device service over `store`.
    static Cloud service(FirestoreRestClient store);
  };

  // Without `cloud`, the device service over the container's document store.
  DeviceRequestController(Ref ref, Prompter prompter, std::optional<Cloud> cloud = std::nullopt,
                          QObject* parent = nullptr);
  ~DeviceRequestController() override;

  // Schedules a look for a phone to ask about, after the current frame.
  void routeChanged() { scheduleShowNext(); }
  // Follows a new business id (none stops watching).
  void watch(std::optional<QString> businessId);

  std::optional<QString> businessId() const { return businessId_; }
  std::optional<QString> openDevice() const { return openDevice_; }
  bool watching() const { return subscription_ != nullptr; }

private:
  QCoro::Task<void> start(QString businessId, quint64 generation);
  void onPending(const std::vector<MobileDevice>& devices);
  void scheduleShowNext();
  void showNext();
  void closeOpen();
  void dropStaleAnswers();
  bool trusted(const MobileDevice& d) const;
  QCoro::Task<void> store(QString businessId, QString deviceId, QString estado, bool fromPrompt);

  Ref ref_;
  Prompter prompter_;
  Cloud cloud_;
  std::optional<QString> businessId_;
  quint64 generation_ = 0;
  std::shared_ptr<MobileDeviceStream> subscription_;
  std::vector<MobileDevice> pending_;
  QMap<QString, qint64> answered_;  // device id → monotonic ms
  QStringList approvedHere_;
  bool promptOpen_ = false;
  std::optional<QString> openDevice_;
  ProviderSubscription settings_;
};
