/*
 * Gives each test its own provider container over a database in a temp directory, with the log
 * service writing to a second one. The empty unit of work run by the constructor makes the
 * database before the test body starts.
 */
#include "reports_fixture.h"

#include "data/schema/creation_sequence.h"
#include "services/log/local_log_service.h"
#include "state/shell/app_database_provider.h"

#include <QCoreApplication>

using testing_support::runTask;

ReportsTest::ReportsTest() {
  LocalLogService::stop();
  runTask(LocalLogService::init(logDir_.path(), QStringLiteral("1.0.0"), QStringLiteral("1")));
  const QString path = dir_.path();
  container_ =
      std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{appDatabaseProvider.overrideWith([path](Ref&) {
        return std::make_unique<AppDatabase>(path, schemaMigrationStrategy(QStringLiteral("482913")));
      })});
  run([](AppDatabase&) { return 0; });
}

ReportsTest::~ReportsTest() {
  run([](AppDatabase&) { return 0; });
  QCoreApplication::processEvents();
  container_.reset();
  LocalLogService::stop();
}

AppDatabase& ReportsTest::db() { return container_->read(appDatabaseProvider); }

void ReportsTest::stage(const QStringList& statements) {
  run([statements](AppDatabase& d) {
    // SQLite keeps this setting for the whole connection, so it must be switched on again after
    // the staged statements.
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = OFF"));
    for (const QString& sql : statements) d.customStatement(sql);
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = ON"));
  });
}
