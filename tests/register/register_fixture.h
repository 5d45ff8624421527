/*
 * Gives the register tests a complete provider container whose outside edges are replaced: the
 * sales port, the cloud clients and the PDF viewer. RegisterTest builds it in SetUp() over a
 * database in a temporary folder, and the tests then work through ref(), db() and the SQL helpers.
 * Cloud calls are noted in calls_ and can be counted once settle() has let background work finish.
 * FakeClosingScreen stands for the screen that starts a close and collects the print errors shown
 * on it.
 */
#pragma once
// A provider container over a temp database made by the creation sequence,
// with the session behind a small fake port, the virtual clock, the local log,
// a recording PDF viewer and the console lines of the print tests.

#include "../printing/print_test_support.h"

#include "base/state/provider_container.h"
#include "store/engine/app_database.h"
#include "data/register/closing_settings_repository.h"
#include "data/schema/creation_sequence.h"
#include "state/cloud/cloud_sync_providers.h"
#include "testsupport/cloud/service_call_log.h"
#include "state/shell/app_database_provider.h"
#include "state/sale/sales_port.h"
#include "state/settings/general_settings_provider.h"
#include "state/register/fiscal_closure_service.h"
#include "state/printing/print_output_provider.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace register_test {

using testing_support::runTask;

// Tests change the public user field to sign somebody out in the middle of a run. The other
// answers are fixed and neutral: no settings, no automatic invoice print, and messages that go
// nowhere.
class SessionOnlyPort : public SalesPort {
public:
  std::optional<SessionUser> user = SessionUser{1, QStringLiteral("admin")};
  std::optional<SessionUser> signedInUser() const override { return user; }
  bool temporaryAdminSessionOpen() const override { return false; }
  std::optional<SalesSettings> generalSettings() const override { return std::nullopt; }
  QCoro::Task<void> storeCloudBusinessId(QString) override { co_return; }
  std::optional<QString> closingBusinessName() const override { return std::nullopt; }
  std::optional<bool> billingAutoPrint() const override { return false; }
  bool printDesignLoaded() const override { return true; }
  QCoro::Task<void> printInvoice(QPointer<QObject>, ReceiptPrintJob) override { co_return; }
  void showErrorBar(QPointer<QObject>, QString) override {}
  void showErrorDialog(QPointer<QObject>, QString, QString) override {}
  void showErrorSnackBar(QPointer<QObject>, QString) override {}
};

// The calling screen of a close: shown or gone; keeps the red messages of a
// failed print.
class FakeClosingScreen : public ClosingScreenPort {
public:
  bool shown = true;
  // Shared because the callback made by printContext() keeps its own copy of the pointer, so it
  // can still add messages if it outlives this object.
  std::shared_ptr<QStringList> errors = std::make_shared<QStringList>();
  int backups = 0;
  bool isShown() const override { return shown; }
  // A hidden screen gives a null owner but keeps the error callback.
  PrintContext printContext() const override {
    return PrintContext::of(shown ? &owner_ : nullptr, [errors = errors](const QString& m) { *errors << m; });
  }
  // The count goes up before the action runs, so a backup that fails is counted too.
  QCoro::Task<void> runBackupWithProgress(BackupAction action) override {
    ++backups;
    auto run = action();
    co_await std::move(run);
  }

private:
  // Mutable so that the const printContext() can hand out a non-const pointer to it.
  mutable QObject owner_;
};

class RegisterTest : public print_test::PrintHelperTest {
protected:
  // The clock is set before anything else, so that what is built here already sees 21:05 on 5
  // March 2026, the hour the reports show as 9:05 PM.
  void SetUp() override {
    clock_.setNow(QDateTime(QDate(2026, 3, 5), QTime(21, 5)));
    PrintHelperTest::SetUp();
    const QString path = dir_.path();
    std::vector<ProviderOverride> overrides{appDatabaseProvider.overrideWith([path](Ref&) {
                                              return std::make_unique<AppDatabase>(path, schemaMigrationStrategy(
                                                                                             QStringLiteral("482913")));
                                            }),
                                            salesPortProvider.overrideWith([this](Ref&) {
                                              // The container owns the port; port_ is a plain
                                              // pointer to it and is valid as long as the
                                              // container lives.
                                              auto fake = std::make_unique<SessionOnlyPort>();
                                              port_ = fake.get();
                                              return fake;
                                            })};
    // A virtual call works here because SetUp() runs on the finished object; from the constructor
    // a derived fixture's version would not be reached.
    for (ProviderOverride& o : moreOverrides()) overrides.push_back(std::move(o));
    overrides.push_back(cloudClientsProvider.overrideWith([this](Ref&) {
      CloudClients clients;
      // Clients that carry just the call log, so tests count calls by service name.
      clients.calls = calls_.handle();
      return clients;
    }));
    container_ = std::make_unique<ProviderContainer>(std::move(overrides));
    container_->read(printOutputProvider).viewer = viewer;
    // Reading the provider makes sure its factory has run, which sets port_ before a test calls
    // port().
    ref().read(salesPortProvider);
    settle();
  }
  void TearDown() override {
    // Background work is finished first, because it may still use the container that goes next.
    settle();
    container_.reset();
    PrintHelperTest::TearDown();
  }

  // Units run in arrival order: once this one is back, background work has had its reply.
  void settle() {
    runTask(db().run([](AppDatabase&) { return 0; }));
    // Delivers what the finished work has queued on this thread's event loop.
    QCoreApplication::processEvents();
  }
  // Further providers a derived fixture replaces.
  virtual std::vector<ProviderOverride> moreOverrides() { return {}; }
  Ref ref() const { return container_->ref(); }
  ProviderContainer& container() { return *container_; }
  AppDatabase& db() { return container_->read(appDatabaseProvider); }
  SessionOnlyPort& port() { return *port_; }

  void sql(const QString& statement, SqlArgs args = {}) {
    runTask(db().run([statement, args](AppDatabase& d) {
      // These four tables are reported as changed whatever the statement touches, so that holders
      // watching them reload. A write to another table is not announced by this helper.
      d.customUpdate(statement, args,
                     {QStringLiteral("fiscal_closures"), QStringLiteral("work_shifts"),
                      QStringLiteral("general_settings_table"), QStringLiteral("closing_settings_table")});
      return 0;
    }));
  }
  SqlValue scalar(const QString& query, SqlArgs args = {}) {
    // Takes the first column of the first row, so the query must return at least one row.
    return runTask(db().run([query, args](AppDatabase& d) { return d.customSelect(query, args).front().at(0); }));
  }
  // The table and condition go into the SQL text as they stand, so pass literals from the tests.
  qint64 count(const QString& table, const QString& where = QString()) {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                  (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
        .toInteger();
  }
  // Writes general settings columns and reloads the holder.
  void general(const QString& assignments) {
    sql(QStringLiteral("UPDATE general_settings_table SET ") + assignments);
    // The old holder is dropped after the write, so the read below builds a new one from the
    // stored row.
    container_->invalidate(generalSettingsProvider);
    auto& settings = ref().read(generalSettingsProvider);
    runTask(untilLoaded(&settings));
    // In a helper this stops just the helper; the calling test is marked as failed but runs on.
    ASSERT_NE(settings.record(), nullptr);
  }
  void closingSettings(const QString& assignments) {
    // The row exists once read.
    runTask(db().run([](AppDatabase& d) { return d.member<ClosingSettingsRepository>().loadSettings(); }));
    // An UPDATE on an empty table changes nothing and raises no error, which is why the load comes
    // first. Unlike general(), this reloads no holder.
    sql(QStringLiteral("UPDATE closing_settings_table SET ") + assignments);
  }
  QString logText() { return runTask(LocalLogService::readLogs()); }

  // Declared before container_ so that it is destroyed after it: the folder must outlast the open
  // database.
  QTemporaryDir dir_;
  ServiceCallLog calls_;  // what the cloud services of the container noted
  std::unique_ptr<ProviderContainer> container_;
  SessionOnlyPort* port_ = nullptr;
};

}  // namespace register_test
