#pragma once
// The production dialogs offscreen: a window with the root navigator and the
// snack bar host over a temp database with the worked calibration active and
// the viewer faked. With TALLORA_PRODUCTION_PNG_DIR set, snapshot() saves the
// window there as a PNG, to look at.

#include "../printing/recording_viewer_launcher.h"
#include "../production_model/production_data_fixture.h"
#include "../production_model/production_model_samples.h"

#include "ui/design/app_theme.h"
#include "state/printing/print_output_provider.h"
#include "state/catalog/products_provider.h"
#include "state/production/production_calibration_providers.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snack_bar_host.h"

#include <QDir>

class ProductionUiTest : public ProductionDataTest {
protected:
  ProductionUiTest() {
    applyAppTheme(buildAppThemeBundle(std::nullopt, std::nullopt).light, DesignScale());
    ref().read(printOutputProvider).viewer = viewer;
    window_.resize(1440, 900);
    navigator_ = new Navigator(&window_, &appNavigatorKey);
    navigator_->resize(window_.size());
    snackBars_ = new SnackBarHost(&window_);
    window_.show();
    ref().read(productsProvider);
    waitUntil([&] { return ref().read(productsProvider).state().size() == 3; });
  }
  ~ProductionUiTest() override {
    navigator_->popAllPopups();
    testing_support::pumpEvents();
  }

  template <class W>
  W* top() {
    auto* popup = qobject_cast<PopupRoute*>(navigator_->topRoute());
    return popup ? qobject_cast<W*>(popup->content()) : nullptr;
  }
  template <class W>
  W* waitForTop() {
    W* found = nullptr;
    waitUntil([&] { return (found = top<W>()) != nullptr; });
    return found;
  }
  void snapshot(const char* name) {
    const QString dir = qEnvironmentVariable("TALLORA_PRODUCTION_PNG_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    testing_support::pumpEvents();
    window_.grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
  }
  QString snackText() {
    const SnackBar* bar = snackBars_->currentBar();
    return bar ? bar->message : QString();
  }
  // Until `text` is on screen, skipping the messages queued before it.
  void waitForSnack(const QString& text) {
    waitUntil([&] {
      if (snackText() == text) return true;
      if (snackBars_->waiting() > 0) snackBars_->hideCurrent();
      return false;
    });
  }
  SnackBarRole snackRole() { return snackBars_->currentBar()->role; }
  void waitForCalibration() {
    waitUntil([&] { return ref().read(activeProductionCalibrationProvider).state().hasValue(); });
  }

  std::shared_ptr<RecordingViewerLauncher> viewer = std::make_shared<RecordingViewerLauncher>();
  QWidget window_;
  Navigator* navigator_ = nullptr;
  SnackBarHost* snackBars_ = nullptr;
};
