/*
 * Gives the payroll tests a whole application state to work on: real providers over a database in
 * a temporary folder, with the clock, the PDF viewer and the mail server replaced. SetUp() starts
 * the server, then builds the container, then ties the two together. Tests act through the holders
 * or put rows in directly, and read the results back as units on the same database. Work is
 * asynchronous, so the helpers wait for each task, and settle() drains what is left. The recorded
 * mails and events are shared by the server handler and the tests.
 */
#pragma once
// A provider container over a temp database made by the creation sequence,
// the virtual clock, the local log, a recording PDF viewer, the console lines
// and the fake cloud server behind the shared function client.

#include "../printing/print_test_support.h"

#include "base/session/installation_id.h"
#include "base/state/provider_container.h"
#include "domain/register/closing_preview_model.h"
#include "store/engine/app_database.h"
#include "store/engine/database_records.h"
#include "data/register/closing_settings_repository.h"
#include "data/payroll/employee_movements_dao.h"
#include "data/payroll/employees_dao.h"
#include "data/settings/general_settings_dao.h"
#include "data/schema/creation_sequence.h"
#include "store/payroll/employee_movements_table.h"
#include "store/payroll/employees_table.h"
#include "store/payroll/payroll_periods_table.h"
#include "services/email/email_service.h"
#include "state/shell/app_database_provider.h"
#include "state/payroll/payroll_providers.h"
#include "state/payroll/payroll_report_service.h"
#include "state/printing/print_output_provider.h"
#include "support/fake_cloud/fake_cloud_server.h"
#include "state/cloud/cloud_sync_providers.h"
#include "support/fake_cloud/scoped_shared_client.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace payroll_test {

using testing_support::runTask;
using json = nlohmann::ordered_json;

// Test members are protected so that tests and derived fixtures can use them directly; only the
// link between client and server is private.
class PayrollTest : public print_test::PrintHelperTest {
protected:
  // The clock is set before the base fixture and the container are built, so whatever they date
  // already falls on the opening day.
  void SetUp() override {
    clock_.setNow(QDateTime(QDate(2026, 1, 7), QTime(9, 0)));
    PrintHelperTest::SetUp();
    ASSERT_TRUE(server.start());
    // The mail goes over a real socket: its delays run on the wall clock, like
    // the transport's time limit, while the test drives its own clock ahead.
    server.setTimeSource(&TimeSource::system());
    InstallationId::set(QStringLiteral("inst-7"));
    // Answers each report mail with success after keeping its payload. The entry in events lets a
    // test compare the order of mail and print.
    server.function("sendReportEmail", [this](const json& data, const fake_cloud::HttpRequest&) {
      mails.push_back(data);
      events << QStringLiteral("email");
      return fake_cloud::HttpResponse::callableResult({{"ok", true}});
    });
    // Copied into the provider's lambda by value, since the database is built only when the
    // provider is read.
    const QString path = dir_.path();
    container_ = std::make_unique<ProviderContainer>(
        std::vector<ProviderOverride>{appDatabaseProvider.overrideWith([path](Ref&) {
          return std::make_unique<AppDatabase>(path, schemaMigrationStrategy(QStringLiteral("482913")));
        })});
    container_->read(printOutputProvider).viewer = viewer;
    cloud_.emplace(server, container_->read(cloudClientsProvider).functions);
    // Sends one unit through the database, so it is open and its first work done before the test
    // body starts.
    settle();
  }
  // Pending work ends while the container still holds the database. The mail time limit and the
  // installation id are set through static calls and would outlast this object, so they are put
  // back for the next test.
  void TearDown() override {
    settle();
    container_.reset();
    cloud_.reset();
    EmailService::setTimeout(EmailService::kTimeout);
    InstallationId::clear();
    PrintHelperTest::TearDown();
  }

  // Units run in arrival order: once this one is back, earlier work has had its reply.
  void settle() {
    runTask(db().run([](AppDatabase&) { return 0; }));
    // Delivers the events already queued on this thread by the replies.
    QCoreApplication::processEvents();
  }
  Ref ref() const { return container_->ref(); }
  AppDatabase& db() { return container_->read(appDatabaseProvider); }
  CurrentPeriodNotifier& period() { return ref().read(currentPeriodProvider); }

  // Names all five tables as changed whichever one the statement touches, so callers need not say.
  // Use statement() for text that creates triggers and the like.
  void sql(const QString& statement, SqlArgs args = {}) {
    runTask(db().run([statement, args](AppDatabase& d) {
      d.customUpdate(statement, args,
                     {QStringLiteral("employees"), QStringLiteral("employee_movements"),
                      QStringLiteral("payroll_periods"), QStringLiteral("general_settings_table"),
                      QStringLiteral("closing_settings_table")});
      return 0;
    }));
  }
  void statement(const QString& text) {
    runTask(db().run([text](AppDatabase& d) {
      d.customStatement(text);
      return 0;
    }));
  }
  // Takes the first column of the first row, so the query must return at least one row.
  SqlValue scalar(const QString& query, SqlArgs args = {}) {
    return runTask(db().run([query, args](AppDatabase& d) { return d.customSelect(query, args).front().at(0); }));
  }
  // The table and condition are pasted into the SQL as they stand, hence meant for literals;
  // values go through the arguments of scalar() or sql().
  qint64 count(const QString& table, const QString& where = QString()) {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                  (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
        .toInteger();
  }
  QString logText() { return runTask(LocalLogService::readLogs()); }

  // Inserts and reads the row back, so the result carries the generated id and the stored
  // defaults. It is a copy: a later edit needs a new employeeRow().
  Employee employee(const QString& name, double base, std::optional<QString> position = QStringLiteral("Panadero")) {
    const qint64 id = runTask(db().run([name, base, position](AppDatabase& d) {
      return d.member<EmployeesDao>().insertEmployee(
          EmployeesCompanion::insert(name, {}, {}, {}, {}, Value<QString>::fromOptional(position), base));
    }));
    return employeeRow(id);
  }
  Employee employeeRow(qint64 id) {
    return runTask(db().run([id](AppDatabase& d) {
      for (Employee& e : d.member<EmployeesDao>().getAllEmployees())
        if (e.id == id) return e;
      throw std::runtime_error("no employee");
    }));
  }
  // A movement dated `minutes` after 9:00 of the opening day.
  void movement(const Employee& e, qint64 periodId, MovementType type, double amount, int minutes = 0,
                std::optional<QString> note = std::nullopt) {
    // The date is counted from a fixed morning and not from clock_, so advancing the clock does
    // not shift it: 3 minutes gives 9:03 on 7 January.
    const QDateTime at = QDateTime(QDate(2026, 1, 7), QTime(9, 0)).addSecs(60 * minutes);
    const qint64 id = e.id;
    // Goes straight to the DAO, past registerMovement() and its check for an active period.
    runTask(db().run([id, periodId, type, amount, at, note](AppDatabase& d) {
      return d.member<EmployeeMovementsDao>().insertMovement(EmployeeMovementsCompanion::insert(
          id, periodId, amount, type, Value<QString>::fromOptional(note), QStringLiteral("admin"), at));
    }));
  }
  // Waits for the holder's first read before asking for a period. On failure it records the error
  // and returns 0, because ASSERT cannot be used in a function that returns a value.
  qint64 openPeriod() {
    auto& p = period();
    runTask(p.whenLoaded());
    EXPECT_TRUE(runTask(p.openPeriod(QStringLiteral("Periodo del 7/1/2026"))));
    EXPECT_TRUE(p.state().has_value());
    return p.state() ? p.state()->id : 0;
  }
  // An empty result means the period was not closed; failures of the print or the mail come back
  // inside the result.
  std::optional<PayrollCloseResult> close(bool print, bool email) {
    return drive(period().closePeriod(PrintContext::none(), print, email));
  }
  PayrollPeriod periodRow(qint64 id) {
    return runTask(db().run([id](AppDatabase& d) {
      return d.selectFrom<PayrollPeriod>().where(Where::eq(PayrollPeriodsTable::id(), id)).getSingle();
    }));
  }
  void businessEmail(const QString& value) {
    sql(QStringLiteral("UPDATE general_settings_table SET business_email = ?"), {value});
  }
  // Loads the settings first, because an UPDATE on a table without a row would change nothing.
  void closingSettings(const QString& assignments, SqlArgs args = {}) {
    runTask(db().run([](AppDatabase& d) { return d.member<ClosingSettingsRepository>().loadSettings(); }));
    sql(QStringLiteral("UPDATE closing_settings_table SET ") + assignments, std::move(args));
  }
  // Waits for a holder's first state that is not loading.
  template <class T>
  const T& loaded(FutureNotifier<T>& holder) {
    while (holder.state().isLoading()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return holder.state().value();
  }

  // An auto-disposed holder's value, listened to while it loads.
  std::vector<EmployeeMovement> historyOf(qint64 employeeId) {
    auto sub = ref().listen<FutureNotifier<std::vector<EmployeeMovement>>>(
        employeeHistoryProvider(employeeId), [](FutureNotifier<std::vector<EmployeeMovement>>&) {});
    // Returned as a copy, since the holder may be disposed of once `sub` ends with this function.
    return loaded(ref().read(employeeHistoryProvider(employeeId)));
  }

  fake_cloud::FakeCloudServer server;
  std::vector<json> mails;
  QStringList events;  // "email" and "print", in the order they happened
  // Declared before the container, so it is destroyed after it and the folder outlasts the
  // database kept there.
  QTemporaryDir dir_;
  std::unique_ptr<ProviderContainer> container_;

private:
  // Optional because it needs the running server and the container's function client, which exist
  // only from SetUp() on.
  std::optional<fake_cloud::ScopedSharedClient> cloud_;
};

}  // namespace payroll_test
