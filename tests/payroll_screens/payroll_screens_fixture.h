/*
 * Gives each payroll screen test a whole application state of its own. SetUp fixes the virtual
 * date, starts the fake cloud, registers the users and then builds the container, whose overrides
 * bring in the temp database and the fake login. Tests sign in by name, change data through the
 * providers or plain SQL, and read the outcome from the widgets and the snack bar. After a change
 * made elsewhere, settle() lets database work and events catch up before anything is checked.
 * TearDown takes the parts down in a fixed order.
 */
#pragma once
// A provider container over a temp database, signed-in users with given keys,
// a snack bar host, the virtual clock, a recording PDF viewer and the fake
// cloud behind the shared function client.

#include "../printing/print_test_support.h"

#include "base/session/installation_id.h"
#include "store/engine/app_database.h"
#include "data/payroll/employee_movements_dao.h"
#include "data/payroll/employees_dao.h"
#include "data/schema/creation_sequence.h"
#include "store/payroll/employee_movements_table.h"
#include "store/payroll/employees_table.h"
#include "state/shell/app_database_provider.h"
#include "state/access/auth_provider.h"
#include "state/payroll/payroll_providers.h"
#include "state/printing/print_output_provider.h"
#include "ui/shell/snack_bar_host.h"
#include "support/fake_cloud/fake_cloud_server.h"
#include "state/cloud/cloud_sync_providers.h"
#include "support/fake_cloud/scoped_shared_client.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>


namespace payroll_screens_test {

using testing_support::runTask;
using json = nlohmann::ordered_json;

// Accepts whatever password comes with a known user name, so tests choose a user and never a
// secret. An unknown name gives a failed result, not an exception.
class PayrollAuthBackend : public AuthBackend {
public:
  std::vector<UserModel> users;
  QMap<qint64, QStringList> keys;
  QCoro::Task<AuthResult> login(QString username, QString) override {
    for (const UserModel& u : users)
      if (u.username == username) co_return AuthResult::ok(u);
    co_return AuthResult::failure(QStringLiteral("Usuario o contraseña inválidos."));
  }
  QCoro::Task<std::vector<UserModel>> getAllUsers() override {
    std::vector<UserModel> copy = users;
    co_return copy;
  }
  // An id without an entry gives an empty list, so an unknown user simply holds no keys.
  QCoro::Task<QStringList> getEffectivePermissions(qint64 id) override { co_return keys.value(id); }
};

class PayrollScreensTest : public print_test::PrintHelperTest {
protected:
  void SetUp() override {
    // Set before the base SetUp, so that nothing prepared there can see another date. The expected
    // texts with 7/1/2026 and 09:03 depend on it.
    clock_.setNow(QDateTime(QDate(2026, 1, 7), QTime(9, 0)));
    PrintHelperTest::SetUp();
    ASSERT_TRUE(server.start());
    // The mail goes over a real socket: its delays run on the wall clock, like
    // the transport's time limit, while the test drives its own clock ahead.
    server.setTimeSource(&TimeSource::system());
    InstallationId::set(QStringLiteral("inst-7"));
    server.function("sendReportEmail", [](const json&, const fake_cloud::HttpRequest&) {
      return fake_cloud::HttpResponse::callableResult({{"ok", true}});
    });
    // Neither admin nor cajera has a key, yet the tests expect admin to open everything. Full
    // access therefore does not come from this list.
    addUser(1, QStringLiteral("admin"), {});
    addUser(2, QStringLiteral("cajera"), {});
    addUser(3, QStringLiteral("editor"), {QStringLiteral("empleados.editar")});
    addUser(4, QStringLiteral("encargada"),
            {QStringLiteral("planilla.abrirperiodo"), QStringLiteral("planilla.cerrarperiodo")});
    // The factory below may run long after SetUp has returned, so it captures a copy of the path
    // and no local variable by reference.
    const QString path = dir_.path();
    container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
        appDatabaseProvider.overrideWith([path](Ref&) {
          return std::make_unique<AppDatabase>(path, schemaMigrationStrategy(QStringLiteral("482913")));
        }),
        authBackendProvider.overrideWith([this](Ref&) {
          auto fake = std::make_unique<PayrollAuthBackend>();
          // The backend gets copies when it is built. A user added after that is not known to it,
          // so addUser has to come before the first read of the login provider.
          fake->users = users_;
          fake->keys = keys_;
          return fake;
        })});
    container_->read(printOutputProvider).viewer = viewer;
    // The client needs a started server and the container's function client, so it can only be
    // made after both.
    cloud_.emplace(server, container_->read(cloudClientsProvider).functions);
    root_ = std::make_unique<QWidget>();
    root_->resize(1440, 900);
    snacks_ = new SnackBarHost(root_.get());
    settle();
  }
  // Pending work ends first. The widgets go before the container because they hold references into
  // it, and snacks_ is deleted with root_, so it must not be used afterwards.
  void TearDown() override {
    settle();
    root_.reset();
    container_.reset();
    cloud_.reset();
    InstallationId::clear();
    PrintHelperTest::TearDown();
  }

  void addUser(qint64 id, const QString& name, QStringList keys) {
    UserModel u;
    u.id = id;
    u.username = name;
    users_.push_back(u);
    keys_.insert(id, std::move(keys));
  }
  // Each round waits for an empty database task and then handles the posted events. There are
  // three rounds because a delivered result may start another read, whose result needs a round of
  // its own.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      runTask(db().run([](AppDatabase&) { return 0; }));
      QCoreApplication::processEvents();
    }
  }
  Ref ref() const { return container_->ref(); }
  // A screen built on its own still lives under the root, as its route puts it
  // there: its notes show on the root's host. It stays a window of its own.
  void rooted(QWidget& w) const { w.setParent(root_.get(), w.windowFlags() | Qt::Window); }
  AppDatabase& db() { return container_->read(appDatabaseProvider); }
  void signIn(const QString& name) {
    runTask(ref().read(authProvider).login(name, QStringLiteral("x")));
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(ref().read(authProvider).state().currentUser.has_value());
    settle();
  }
  QString snack() const {
    const SnackBar* bar = snacks_->currentBar();
    return bar ? bar->message : QString();
  }
  int snackDuration() const { return snacks_->currentBar() ? snacks_->currentBar()->durationMs : 0; }
  // Both tables are named as changed whatever the statement touches, so that whoever watches them
  // reads again. A statement on another table would need its name added here.
  void sql(const QString& statement, SqlArgs args = {}) {
    runTask(db().run([statement, args](AppDatabase& d) {
      d.customUpdate(statement, args, {QStringLiteral("payroll_periods"), QStringLiteral("general_settings_table")});
      return 0;
    }));
    settle();
  }
  qint64 openPeriod() {
    auto& p = ref().read(currentPeriodProvider);
    // The first read has to end before a period is opened, so that its result cannot arrive later
    // than the new state.
    runTask(p.whenLoaded());
    runTask(p.openPeriod(QStringLiteral("Periodo del 7/1/2026")));
    return p.state()->id;
  }
  // Closes with neither mail nor print, which leaves both statuses as not requested.
  void closePeriod() {
    ASSERT_TRUE(drive(ref().read(currentPeriodProvider).closePeriod(PrintContext::none(), false, false)));
  }

  // Runs a task without a value to its end on the virtual clock.
  static QCoro::Task<int> payrollValueOf(QCoro::Task<void> task) {
    // The task is taken by value, so this coroutine keeps it alive until it ends. The 0 is there
    // because drive() works on tasks with a result.
    co_await std::move(task);
    co_return 0;
  }
  void driveVoid(QCoro::Task<void> task) { drive(payrollValueOf(std::move(task))); }

  fake_cloud::FakeCloudServer server;
  // Declared before the container, so the directory is removed only after the database in it has
  // been closed, even when a test stops early.
  QTemporaryDir dir_;
  std::unique_ptr<ProviderContainer> container_;
  std::unique_ptr<QWidget> root_;
  SnackBarHost* snacks_ = nullptr;
  std::vector<UserModel> users_;
  QMap<qint64, QStringList> keys_;

private:
  std::optional<fake_cloud::ScopedSharedClient> cloud_;
};

}  // namespace payroll_screens_test
