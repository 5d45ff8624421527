/*
 * Connects the controller that decides when to ask about a phone with the router and the navigator
 * that show the question. The controller reads the location, opens and closes the prompt through
 * three callbacks, and is told when the location changes. Opening pushes a dialog route and starts
 * a detached coroutine, which waits for the route's outcome and hands the answer back as a bool.
 */
#include "ui/cloud/mobile_device_request_layer.h"

#include "ui/shell/app_router.h"
#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/route.h"

#include <QLabel>

namespace {

AppDialog::Options promptOptions(const MobileDevice& device) {
  AppDialog::Options o;
  o.title = QStringLiteral("Un celular quiere conectarse");
  o.message =
      QStringLiteral("Si lo permite, desde la app Tallora Móvil podrá ver las ventas, los cierres y los retiros de "
                     "este negocio. Si no reconoce este celular, rechácelo.");
  o.confirmLabel = QStringLiteral("Permitir");
  o.cancelLabel = QStringLiteral("Rechazar");
  o.icon = AppIcon::smartphone;
  auto* name = new QLabel(device.nombre);
  name->setAlignment(Qt::AlignCenter);
  name->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
  o.extra = name;
  return o;
}

// Both parameters are taken by value, so the coroutine keeps the outcome and the callback alive
// after open() has returned.
QCoro::Task<void> awaitAnswer(std::shared_ptr<RouteOutcome> outcome, DeviceRequestController::Answer answered) {
  dialogs_detail::RouteAwaiter awaiter{outcome};
  const std::any result = co_await awaiter;
  answered(dialogs_detail::take<bool>(result));
}

}  // namespace

DeviceRequestDialog::DeviceRequestDialog(const MobileDevice& device, QWidget* parent)
    : AppDialog(promptOptions(device), parent), deviceId_(device.id) {
  setObjectName(QStringLiteral("DeviceRequestDialog"));
}

MobileDeviceRequestLayer::MobileDeviceRequestLayer(Ref ref, Router* router,
                                                   std::optional<DeviceRequestController::Cloud> cloud, QWidget* parent)
    : QWidget(parent), router_(router) {
  setObjectName(QStringLiteral("MobileDeviceRequestLayer"));
  // Draws nothing and lets every click through.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  DeviceRequestController::Prompter prompter;
  // The callbacks capture the layer itself. That holds because the controller is created as its
  // child and goes when the layer does. A router that is gone or was never given yields an empty
  // location.
  prompter.location = [this] { return router_ ? router_->currentLocation() : QString(); };
  prompter.open = [this](const MobileDevice& d, DeviceRequestController::Answer a) { return open(d, std::move(a)); };
  prompter.close = [this] { close(); };
  controller_ = new DeviceRequestController(ref, std::move(prompter), std::move(cloud), this);
  if (router_) connect(router_, &Router::locationChanged, controller_, [this] { controller_->routeChanged(); });
}

MobileDeviceRequestLayer* MobileDeviceRequestLayer::install(Ref ref, AppRootView* root) {
  if (!root) return nullptr;
  auto* layer = new MobileDeviceRequestLayer(ref, root->router());
  root->addLayer(layer);
  return layer;
}

DeviceRequestDialog* MobileDeviceRequestLayer::openPrompt() const {
  // A closed prompt leaves a null route, which passes through the casts as null, so callers get
  // null when no prompt is open.
  auto* popup = qobject_cast<PopupRoute*>(route_.data());
  return popup ? qobject_cast<DeviceRequestDialog*>(popup->content()) : nullptr;
}

bool MobileDeviceRequestLayer::open(const MobileDevice& device, DeviceRequestController::Answer answered) {
  Navigator* navigator = appNavigatorKey.currentState();
  // Returning false tells the controller that nothing was shown; `answered` is not called in that
  // case.
  if (!navigator) return false;
  PopupOptions options = dialogOptions();
  options.name = QStringLiteral("celular");
  // Neither a click outside nor Escape may close the prompt, so it cannot be waved away without
  // choosing one of the two answers.
  options.barrierDismissible = false;
  options.escapeDismissible = false;
  auto* route = new PopupRoute(new DeviceRequestDialog(device), options, navigator);
  route_ = route;
  std::shared_ptr<RouteOutcome> outcome = route->outcome();
  navigator->push(route);
  detach(awaitAnswer(outcome, std::move(answered)), QStringLiteral("MobileDeviceRequestLayer::prompt"));
  return true;
}

void MobileDeviceRequestLayer::close() {
  Route* route = route_.data();
  // The pointer is cleared before the removal, so code that runs during it already sees no open
  // prompt. A route without a navigator is not removed again.
  route_.clear();
  if (route && route->navigator()) route->navigator()->removeRoute(route);
}

#include "moc_mobile_device_request_layer.cpp"
