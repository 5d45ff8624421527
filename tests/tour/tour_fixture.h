#pragma once
// The tour's tests over a new installation's database: a container whose
// database lives in a temp folder (user 1 "admin" with kTourAdminPassword,
// customer 1), the real sign-in, and a virtual clock installed as the
// current time source.

#include "base/state/provider_container.h"
#include "base/time/virtual_time_source.h"
#include "store/engine/app_database.h"
#include "data/schema/creation_sequence.h"
#include "state/shell/app_database_provider.h"
#include "state/access/auth_provider.h"
#include "state/settings/general_settings_provider.h"
#include "support/async_test.h"
#include "support/event_loop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace tour_test {

inline const QString kTourAdminPassword = QStringLiteral("482913");

class TourDbTest : public ::testing::Test {
protected:
  TourDbTest() {
    TimeSource::setCurrent(&time);
    const QString path = dir.path();
    container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{appDatabaseProvider.overrideWith(
        [path](Ref&) { return std::make_unique<AppDatabase>(path, schemaMigrationStrategy(kTourAdminPassword)); })});
  }
  Ref ref() const { return container->ref(); }
  AppDatabase& db() { return container->read(appDatabaseProvider); }
  template <class F>
  auto run(F unit) {
    return testing_support::runTask(db().run(std::move(unit)));
  }
  ~TourDbTest() override {
    // Units run in arrival order: once this one is back, the background work has had its reply.
    run([](AppDatabase&) { return 0; });
    drain();
    container.reset();
    TimeSource::setCurrent(nullptr);
  }

  GeneralSettingsNotifier& settings() { return container->read(generalSettingsProvider); }

  // A write the watches hear about.
  void write(QString sql, SqlArgs args, QString table) {
    run([sql, args, table](AppDatabase& d) { return d.customUpdate(sql, args, {table}); });
  }
  void addProduct(const QString& name) {
    write(QStringLiteral("INSERT INTO products (name, price) VALUES (?, ?)"), {name, 1500.0},
          QStringLiteral("products"));
  }
  void openRegister() {
    write(QStringLiteral("INSERT INTO fiscal_closures (start_date_time, status) VALUES (?, 'open')"), {time.localNow()},
          QStringLiteral("fiscal_closures"));
  }
  void addInvoice() {
    write(QStringLiteral("INSERT INTO invoices (customer_id, fiscal_close_id, user_id, date, subtotal, total) "
                         "VALUES (1, (SELECT MAX(id) FROM fiscal_closures), 1, ?, 1500, 1500)"),
          {time.localNow()}, QStringLiteral("invoices"));
  }
  void closeRegister() {
    write(QStringLiteral("UPDATE fiscal_closures SET status = 'closed' WHERE status = 'open'"), {},
          QStringLiteral("fiscal_closures"));
  }

  // A freshly set-up installation with the administrator signed in.
  void completeSetupAndSignIn() {
    testing_support::runTask(untilLoaded(&settings()));
    testing_support::runTask(settings().markSetupCompleted());
    runOnClock(ref().read(authProvider).login(QStringLiteral("admin"), kTourAdminPassword));
    ASSERT_TRUE(ref().read(authProvider).state().currentUser.has_value());
  }
  const GeneralSettingsModel& stored() {
    run([](AppDatabase&) { return 0; });
    drain();
    return *settings().record();
  }

  // Drives `task` to its end, moving the virtual clock whenever nothing else is ready.
  void runOnClock(QCoro::Task<void> task) {
    bool done = false;
    std::exception_ptr error;
    auto driver = driveToEnd(std::move(task), &error, &done);
    QElapsedTimer t;
    t.start();
    while (!done) {
      ASSERT_LT(t.elapsed(), 10000) << "task did not finish";
      drain();
      QThread::usleep(300);  // the database worker's turn
      drain();
      if (!done && time.pendingTimers() > 0) time.advanceToNext();
    }
    if (error) std::rethrow_exception(error);
  }

  // Processes the events that are ready (database results, deferred deletes).
  static void drain() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testing_support::drainEvents();
  }
  // Runs the event loop until `pred` holds (real time limit).
  template <class P>
  static bool waitUntil(P pred, int realMs = 5000) {
    return testing_support::waitUntil(std::move(pred), realMs);
  }

  QTemporaryDir dir;
  VirtualTimeSource time;

private:
  static QCoro::Task<void> driveToEnd(QCoro::Task<void> task, std::exception_ptr* error, bool* done) {
    try {
      co_await std::move(task);
    } catch (...) {
      *error = std::current_exception();
    }
    *done = true;
  }

public:
  std::unique_ptr<ProviderContainer> container;
};

}  // namespace tour_test
