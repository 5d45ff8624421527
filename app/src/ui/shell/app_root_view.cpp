#include "ui/shell/app_root_view.h"

#include "ui/shell/app_router.h"
#include "ui/design/app_theme.h"
#include "ui/design/system_appearance.h"
#include "ui/printing/kept_pdf_notice.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snack_bar_host.h"

#include <QResizeEvent>

AppRootView::AppRootView(Ref ref, const QString& initialLocation, QWidget* parent)
    : QWidget(parent), ref_(std::move(ref)), scale_(ref_.read(designScaleProvider)) {
  setObjectName(QStringLiteral("appRoot"));
  applyTheme();
  themeSubscription_ = ref_.listen<AppThemeBundle>(appThemeProvider, [this](AppThemeBundle&) { applyTheme(false); });

  navigator_ = new Navigator(this, &appNavigatorKey);
  navigator_->setObjectName(QStringLiteral("rootNavigator"));
  router_ = new Router(ref_, navigator_, this);
  snackBar_ = new SnackBarHost(this);
  installKeptPdfNotice(ref_, this);  // a print whose viewer failed offers the PDF's folder

  // Re-style once the window has settled on a new size, not on every step of a drag.
  rescale_.setSingleShot(true);
  rescale_.setInterval(120);
  connect(&rescale_, &QTimer::timeout, this, [this] {
    if (scale_.setWindowSize(size())) applyTheme();
  });

  router_->go(initialLocation);
}

AppRootView::~AppRootView() {
  // The router goes before the navigator it drives.
  delete router_;
  router_ = nullptr;
}

void AppRootView::applyTheme(bool always) {
  const AppThemeBundle& bundle = ref_.read(appThemeProvider);
  const AppTheme& theme = bundle.resolve(SystemAppearance::isDark());
  // The bundle is rebuilt on every change of the general settings (a keystroke
  // in the business name too); restyle only when the look changes.
  const QString key = theme.styleId + (theme.isDark() ? QStringLiteral("/dark") : QStringLiteral("/light"));
  if (!always && key == appliedKey_) return;
  appliedKey_ = key;
  applyAppTheme(theme, scale_);
}

void AppRootView::addLayer(QWidget* layer) {
  if (!layer) return;
  layer->setParent(this);
  layer->setGeometry(rect());
  layer->show();
  layers_.append(layer);
  snackBar_->raise();
  for (const auto& l : layers_) {
    if (l) l->raise();
  }
}

void AppRootView::resizeEvent(QResizeEvent* event) {
  navigator_->setGeometry(QRect(QPoint(0, 0), event->size()));
  for (const auto& l : layers_) {
    if (l) l->setGeometry(QRect(QPoint(0, 0), event->size()));
  }
  // Maximised, restored or full screen, the window jumps to its new size in
  // one step: restyled on the next turn of the loop, before the page about to
  // be shown is built and drawn at the old scale and then restyled. A drag
  // waits until it settles.
  const Qt::WindowStates state = window()->windowState();
  const bool jumped = state != windowState_;
  windowState_ = state;
  rescale_.start(jumped ? 0 : kSettleMs);
}

#include "moc_app_root_view.cpp"
