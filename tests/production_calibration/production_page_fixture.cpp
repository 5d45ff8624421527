/*
 * Sets up a themed 1440 by 900 window with the navigator and snack bar host as its children and a
 * blank first page. The destructor closes open popups while the window still stands. snapshot()
 * pumps events before it grabs, so pending changes are in the picture.
 */
#include "production_page_fixture.h"

#include "ui/design/app_theme.h"
#include "support/async_test.h"

#include <QDir>

ProductionPageTest::ProductionPageTest() {
  applyAppTheme(buildAppThemeBundle(std::nullopt, std::nullopt).light, DesignScale());
  window_.resize(1440, 900);
  navigator_ = new Navigator(&window_, &appNavigatorKey);
  navigator_->resize(window_.size());
  snackBars_ = new SnackBarHost(&window_);
  navigator_->pushPage(QStringLiteral("/produccion"), new QWidget);
  window_.show();
}

ProductionPageTest::~ProductionPageTest() { navigator_->popAllPopups(); }

QString ProductionPageTest::snackText() const {
  const SnackBar* bar = snackBars_->currentBar();
  return bar ? bar->message : QString();
}

void ProductionPageTest::snapshot(const char* name) {
  const QString dir = qEnvironmentVariable("TALLORA_PRODUCTION_PNG_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  testing_support::pumpEvents();
  window_.grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}
