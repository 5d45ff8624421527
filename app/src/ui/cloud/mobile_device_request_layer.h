#pragma once
// The invisible layer over every page that asks, one phone at a time, whether
// a phone may see the business's sales (never over the sales screen). The
// rules live in DeviceRequestController; this layer gives it the router's
// location and the prompt.

#include "base/state/provider_container.h"
#include "services/cloud/mobile_device_access_service.h"
#include "state/cloud/device_requests.h"
#include "ui/widgets/app_dialog.h"

#include <QPointer>
#include <QWidget>

class AppRootView;
class AppButton;
class Router;
class Route;

// "Un celular quiere conectarse": only "Permitir" and "Rechazar" close it.
class DeviceRequestDialog : public AppDialog {
  Q_OBJECT
public:
  explicit DeviceRequestDialog(const MobileDevice& device, QWidget* parent = nullptr);
  AppButton* allowButton() const { return confirmButton(); }
  AppButton* refuseButton() const { return cancelButton(); }
  const QString& deviceId() const { return deviceId_; }

private:
  QString deviceId_;
};

class MobileDeviceRequestLayer : public QWidget {
  Q_OBJECT
public:
  MobileDeviceRequestLayer(Ref ref, Router* router, std::optional<DeviceRequestController::Cloud> cloud = std::nullopt,
                           QWidget* parent = nullptr);
  // Adds the layer to the root, above the layers already there.
  static MobileDeviceRequestLayer* install(Ref ref, AppRootView* root);

  DeviceRequestController* controller() const { return controller_; }
  DeviceRequestDialog* openPrompt() const;

private:
  bool open(const MobileDevice& device, DeviceRequestController::Answer answered);
  void close();

  QPointer<Router> router_;
  QPointer<Route> route_;
  DeviceRequestController* controller_;
};
