#pragma once
// The interface root: the theme from appThemeProvider applied to the
// application, its container's design scale (designScaleProvider) following
// the window size and read by the widgets under it (DesignScale::of), the root navigator
// (appNavigatorKey) driven by the router, the snack-bar host, and the layers
// that later parts stack over the navigator (support chat, device prompts,
// onboarding tour), each added above the previous one.

#include "base/state/provider_container.h"
#include "ui/design/design_scale.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class Navigator;
class Router;
class SnackBarHost;

class AppRootView : public QWidget, public DesignScaleOwner {
  Q_OBJECT
public:
  // Opens `initialLocation` ("/splash" in the app).
  explicit AppRootView(Ref ref, const QString& initialLocation, QWidget* parent = nullptr);
  ~AppRootView() override;

  Navigator* navigator() const { return navigator_; }
  Router* router() const { return router_; }
  SnackBarHost* snackBarHost() const { return snackBar_; }
  const DesignScale& designScale() const override { return scale_; }

  // A full-size layer above the navigator and the layers added before it. The
  // layer lets clicks through where it shows nothing (a mask, or sized content).
  void addLayer(QWidget* layer);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void applyTheme(bool always = true);

  Ref ref_;
  DesignScale& scale_;
  QString appliedKey_;
  Navigator* navigator_;
  Router* router_;
  SnackBarHost* snackBar_;
  QList<QPointer<QWidget>> layers_;
  ProviderSubscription themeSubscription_;
  static constexpr int kSettleMs = 120;  // after a drag's last step, as the timer's own interval
  QTimer rescale_;
  Qt::WindowStates windowState_ = Qt::WindowNoState;
};
