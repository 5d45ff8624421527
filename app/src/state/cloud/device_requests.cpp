/*
 * Follows the business id in the settings, listens to that business's pending phones and settles
 * each one by an automatic approval or a prompt. A new id goes through watch, which resets the
 * state and runs start; start loads the local approvals before it subscribes, and each list then
 * reaches onPending and showNext. Answers go through store, which writes to the cloud first and to
 * the preferences after. `generation_` and the QPointer checks stop coroutines that resume after
 * the id changed or the controller was destroyed.
 */
#include "state/cloud/device_requests.h"

#include "base/async/detach.h"
#include "base/platform/preferences.h"
#include "base/time/time_source.h"
#include "services/log/local_log_service.h"
#include "state/cloud/cloud_sync_providers.h"
#include "state/settings/general_settings_provider.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

// The trim serves the length test alone: "  ab " counts as 2 and gives none, while an accepted id
// is returned as it is stored, spaces included.
std::optional<QString> mobileBusinessId(const GeneralSettingsModel* settings) {
  if (!settings || !settings->cloudBusinessId) return std::nullopt;
  if (settings->cloudBusinessId->trimmed().size() < 3) return std::nullopt;
  return settings->cloudBusinessId;
}

namespace device_approvals {

QString key(const QString& businessId) { return QStringLiteral("mobile_devices_approved_here_") + businessId; }

QCoro::Task<QStringList> load(QString businessId) {
  Preferences prefs;
  QCoro::Task<QVariantMap> reading = prefs.getAll();
  const QVariantMap all = co_await std::move(reading);
  QStringList ids = all.value(key(businessId)).toStringList();
  co_return ids;
}

// Reads the list, changes it and writes it back. Any `estado` other than "aprobado" counts as a
// removal.
QCoro::Task<void> record(QString businessId, QString deviceId, QString estado) {
  QCoro::Task<QStringList> loading = load(businessId);
  QStringList ids = co_await std::move(loading);
  const bool approved = estado == QStringLiteral("aprobado");
  // Nothing to write when the list already agrees: an approved phone that is in it, or a refused
  // one that is not.
  if (approved == ids.contains(deviceId)) co_return;
  if (approved)
    ids.append(deviceId);
  else
    ids.removeAll(deviceId);
  Preferences prefs;
  QCoro::Task<void> writing = prefs.setStringList(key(businessId), ids);
  co_await std::move(writing);
}

QCoro::Task<bool> answer(FirestoreRestClient store, QString businessId, QString deviceId, QString estado) {
  QCoro::Task<bool> storing = MobileDeviceAccessService::setStatus(std::move(store), businessId, deviceId, estado);
  const bool stored = co_await std::move(storing);
  // The local approval follows the cloud's: a status that was not stored leaves the preferences as
  // they were.
  if (stored) {
    QCoro::Task<void> recording = record(businessId, deviceId, estado);
    co_await std::move(recording);
  }
  co_return stored;
}

}  // namespace device_approvals

const QString DeviceRequestController::kWatchFailed =
    QStringLiteral("⚠️ No se pudieron leer las solicitudes de celulares");

// Each closure keeps its own copy of `store`, so the functions stay usable after this call
// returns.
DeviceRequestController::Cloud DeviceRequestController::Cloud::service(FirestoreRestClient store) {
  Cloud c;
  c.watchPending = [store](QString id) { return MobileDeviceAccessService::watchPending(store, id); };
  c.setStatus = [store](QString b, QString d, QString e) {
    return MobileDeviceAccessService::setStatus(store, b, d, e);
  };
  c.enableApproval = [store](QString id) { return MobileDeviceAccessService::enableApproval(store, id); };
  return c;
}

DeviceRequestController::DeviceRequestController(Ref ref, Prompter prompter, std::optional<Cloud> cloud,
                                                 QObject* parent)
    : QObject(parent),
      ref_(ref),
      prompter_(std::move(prompter)),
      cloud_(cloud ? std::move(*cloud) : Cloud::service(ref.read(cloudClientsProvider).store)) {
  // Set up in the body because the listener calls watch, which needs `cloud_` and `prompter_`
  // already built.
  settings_ = ref_.listen<GeneralSettingsNotifier>(
      generalSettingsProvider, [this](GeneralSettingsNotifier& n) { watch(mobileBusinessId(n.record())); }, true);
}

DeviceRequestController::~DeviceRequestController() {
  // The stream is shared and its listener holds a raw pointer to this controller, so it is
  // cancelled here and not left to the last owner.
  if (subscription_) subscription_->cancel();
}

void DeviceRequestController::watch(std::optional<QString> businessId) {
  // Other settings changes arrive here too; the same id must not restart the watch or close an
  // open prompt.
  if (businessId == businessId_) return;
  businessId_ = businessId;
  // Makes a start still waiting for the old id stop: begun with generation 1, it resumes, finds 2
  // and leaves without subscribing.
  ++generation_;
  if (subscription_) subscription_->cancel();
  subscription_.reset();
  pending_.clear();
  approvedHere_.clear();
  closeOpen();
  if (businessId) detach(start(*businessId, generation_), QStringLiteral("DeviceRequestController::start"));
}

QCoro::Task<void> DeviceRequestController::start(QString businessId, quint64 generation) {
  QPointer<DeviceRequestController> self(this);
  // Not waited for, so the watch does not depend on how this call ends.
  detach(cloud_.enableApproval(businessId), QStringLiteral("DeviceRequestController::enableApproval"));
  QStringList approved;
  try {
    QCoro::Task<QStringList> loading = device_approvals::load(businessId);
    approved = co_await std::move(loading);
  } catch (...) {
    // Without the local list the watch still goes on; `approved` stays empty, so every phone is
    // asked about in a prompt.
    LocalLogService::log(kWatchFailed, AsyncError::current().message);
  }
  // The controller may be gone or following another id after the wait, so this comes before any
  // use of its members.
  if (!self || self->generation_ != generation) co_return;
  self->approvedHere_ = approved;
  self->subscription_ = self->cloud_.watchPending(businessId);
  if (!self->subscription_) co_return;
  self->subscription_->listen(self,
                              [raw = self.data()](const std::vector<MobileDevice>& list) { raw->onPending(list); });
}

bool DeviceRequestController::trusted(const MobileDevice& d) const { return d.previo && approvedHere_.contains(d.id); }

// Takes the whole new list, approves the phones known here, closes a prompt whose phone no longer
// asks, then looks for the next one to show.
void DeviceRequestController::onPending(const std::vector<MobileDevice>& devices) {
  pending_ = devices;
  dropStaleAnswers();
  const qint64 now = TimeSource::current().monotonicMs();
  for (const MobileDevice& d : pending_) {
    if (!trusted(d) || answered_.contains(d.id)) continue;
    // Marked before the store starts, so another list arriving meanwhile does not send the
    // approval twice. If it fails the mark stays, and the phone is tried again on a list that
    // comes after the mark expires.
    answered_.insert(d.id, now);
    detach(store(*businessId_, d.id, QStringLiteral("aprobado"), false),
           QStringLiteral("DeviceRequestController::approve"));
  }
  if (promptOpen_ && openDevice_) {
    const bool stillAsking =
        std::any_of(pending_.begin(), pending_.end(), [&](const MobileDevice& d) { return d.id == *openDevice_; });
    if (!stillAsking) closeOpen();
  }
  showNext();
}

// Runs from the event loop, outside the caller's stack, so a prompt is not opened from within the
// closing of another. Several scheduled looks do no harm: once one opens a prompt, the others
// return at once.
void DeviceRequestController::scheduleShowNext() {
  QPointer<DeviceRequestController> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->showNext();
  });
}

void DeviceRequestController::dropStaleAnswers() {
  const qint64 now = TimeSource::current().monotonicMs();
  for (auto it = answered_.begin(); it != answered_.end();) {
    // A mark made at 10000 ms still holds at 55000 (45000 is not more than the limit) and goes at
    // 55001.
    if (now - it.value() > kAnsweredMs)
      it = answered_.erase(it);
    else
      ++it;
  }
}

void DeviceRequestController::showNext() {
  if (promptOpen_ || !businessId_) return;
  const QString location = prompter_.location ? prompter_.location() : QString();
  // Covers the paths below the sales page as well. The phone stays in `pending_` until a later
  // list or routeChanged brings another look.
  if (location.startsWith(QStringLiteral("/ventas"))) return;
  dropStaleAnswers();
  const MobileDevice* next = nullptr;
  for (const MobileDevice& d : pending_) {
    if (trusted(d) || answered_.contains(d.id)) continue;
    next = &d;
    break;
  }
  if (!next) return;
  // Copied because `next` points into `pending_`, which a new list replaces while the prompt is
  // still open.
  const MobileDevice device = *next;
  const QString business = *businessId_;
  QPointer<DeviceRequestController> self(this);
  // Set before the prompt opens, so an answer given during the open call finds the state it has to
  // clear.
  promptOpen_ = true;
  openDevice_ = device.id;
  const bool shown = prompter_.open(device, [self, device, business](std::optional<bool> answer) {
    if (!self) return;
    // A prompt closed by closeOpen can answer late, when another phone's prompt is up; the
    // comparison keeps it from clearing that one's state.
    if (self->openDevice_ == device.id) {
      self->promptOpen_ = false;
      self->openDevice_.reset();
    }
    if (answer) {
      self->answered_.insert(device.id, TimeSource::current().monotonicMs());
      // Uses the business the prompt was opened for, even if the controller has moved to another
      // since.
      detach(self->store(business, device.id, *answer ? QStringLiteral("aprobado") : QStringLiteral("rechazado"), true),
             QStringLiteral("DeviceRequestController::answer"));
    }
    self->scheduleShowNext();
  });
  if (!shown) {
    promptOpen_ = false;
    openDevice_.reset();
  }
}

void DeviceRequestController::closeOpen() {
  if (!promptOpen_) return;
  // Cleared before the close call, so the "none" answer that it triggers finds no open device to
  // reset.
  promptOpen_ = false;
  openDevice_.reset();
  if (prompter_.close) prompter_.close();
  scheduleShowNext();
}

QCoro::Task<void> DeviceRequestController::store(QString businessId, QString deviceId, QString estado,
                                                 bool fromPrompt) {
  QPointer<DeviceRequestController> self(this);
  bool stored = false;
  try {
    QCoro::Task<bool> storing = cloud_.setStatus(businessId, deviceId, estado);
    stored = co_await std::move(storing);
  } catch (...) {
    // An exception counts the same as a status that was not stored.
    stored = false;
  }
  if (stored) {
    // Works on its own copies of the ids, so the approval is kept even if the controller went away
    // during the wait.
    QCoro::Task<void> recording = device_approvals::record(businessId, deviceId, estado);
    co_await std::move(recording);
    // `approvedHere_` belongs to the business now followed; an answer for an earlier one goes to
    // the preferences alone.
    if (self && self->businessId_ == businessId) {
      if (estado == QStringLiteral("aprobado")) {
        if (!self->approvedHere_.contains(deviceId)) self->approvedHere_.append(deviceId);
      } else {
        self->approvedHere_.removeAll(deviceId);
      }
    }
    co_return;
  }
  // Asked again on a later list.
  if (fromPrompt && self) self->answered_.remove(deviceId);
}

#include "moc_device_requests.cpp"
