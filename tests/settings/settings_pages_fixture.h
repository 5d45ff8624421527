#pragma once
// Settings pages offscreen: the application root over the shell test's temp
// database and fake sign-in, with helpers to sign in, reach widgets, read the
// row and break the settings tables' writes.

#include "signin/signin_fixture.h"

#include "ui/shell/app_router.h"
#include "ui/design/system_appearance.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/snack_bar_host.h"

#include <QApplication>

namespace settings_test {

using namespace signin_test;

class SettingsPagesTest : public ShellTest {
protected:
  ~SettingsPagesTest() override {
    root_.reset();
    SystemAppearance::setFixed(std::nullopt);
  }

  void signIn(const QString& name, QStringList keys = {}) {
    backend.add(user(40 + qint64(backend.users.size()), name), QStringLiteral("clave1"), std::move(keys));
    ref();
    testing_support::runTask(ref().read(authProvider).login(name, QStringLiteral("clave1")));
  }

  AppRootView& show(const QString& location, QSize size = {1280, 900}) {
    root_ = std::make_unique<AppRootView>(ref(), location);
    root_->resize(size);
    root_->show();
    settle();
    return *root_;
  }
  void settle(int rounds = 30) {
    for (int i = 0; i < rounds; ++i) drain();
    testing_support::pumpEvents(rounds);
  }
  template <class W>
  W* find(const QString& name = {}) const {
    return root_->findChild<W*>(name);
  }
  QString location() const { return root_->router()->currentLocation(); }
  QString note() const {
    SnackBarHost* host = root_ ? root_->snackBarHost() : nullptr;
    return host && host->currentBar() ? host->currentBar()->message : QString();
  }
  SqlValue scalar(const QString& sql) {
    return run([sql](AppDatabase& d) { return d.customSelect(sql).front().at(0); });
  }
  void exec(const QString& sql) {
    run([sql](AppDatabase& d) { d.customStatement(sql); });
  }
  // Every later write of `table` fails inside the database.
  void breakWrites(const QString& table) {
    for (const char* when : {"UPDATE", "INSERT"})
      exec(QStringLiteral("CREATE TRIGGER fail_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'disco lleno'); END")
               .arg(table, QLatin1String(when)));
  }

  std::unique_ptr<AppRootView> root_;
};

}  // namespace settings_test
