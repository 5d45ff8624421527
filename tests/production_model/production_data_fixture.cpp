/*
 * Gives each test its own database and log folder and lets plain test code drive asynchronous work
 * to its end. The constructor starts the log, tells the container how to open the database, and
 * adds the products through `run`, which opens it on first use. `count`, `exec` and `activate`
 * also go through `run` and block until their work is done. Provider changes arrive later through
 * Qt events, which is what `waitUntil` is for.
 */
#include "production_data_fixture.h"

#include "data/schema/creation_sequence.h"
#include "store/catalog/products_table.h"
#include "data/production/production_calibration_repository.h"
#include "services/log/local_log_service.h"
#include "state/shell/app_database_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>

ProductionDataTest::ProductionDataTest() {
  LocalLogService::stop();
  testing_support::runTask(LocalLogService::init(logDir.path(), QStringLiteral("1.0.0"), QStringLiteral("1")));
  // A local copy, so the lambda holds the path itself and not the fixture.
  const QString path = dir_.path();
  container_ =
      std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{appDatabaseProvider.overrideWith([path](Ref&) {
        return std::make_unique<AppDatabase>(path, schemaMigrationStrategy(QStringLiteral("482913")));
      })});
  run([](AppDatabase& d) {
    const char* names[] = {"Rollo", "Pizzitas", "Bonete"};
    for (qint64 id = 1; id <= 3; ++id) d.insert(ProductsCompanion::insert(QString::fromUtf8(names[id - 1]), 10.0, id));
    return 0;
  });
}

ProductionDataTest::~ProductionDataTest() {
  run([](AppDatabase&) { return 0; });
  QCoreApplication::processEvents();
  // Released while the log is still running, since closing the database comes with it.
  container_.reset();
  LocalLogService::stop();
}

AppDatabase& ProductionDataTest::db() { return container_->read(appDatabaseProvider); }

qint64 ProductionDataTest::count(const QString& table, const QString& where) {
  // `where` is pasted in as SQL, so the caller quotes its own text values.
  const QString sql = QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table) +
                      (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
  return run([sql](AppDatabase& d) { return d.customSelect(sql).front().at(0).toInteger(); });
}

void ProductionDataTest::exec(const QString& sql, const QString& table) {
  run([sql, table](AppDatabase& d) { return d.customUpdate(sql, {}, {table}); });
}

qint64 ProductionDataTest::activate(const ProductionCalibration& calibration) {
  return run([calibration](AppDatabase& d) {
    return d.inTransaction([&] {
      return ProductionCalibrationRepository(d).applyNewVersion(calibration, std::nullopt,
                                                                QStringLiteral("manual_edit"),
                                                                QDateTime::currentDateTime());
    });
  });
}

void ProductionDataTest::waitUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    // ASSERT returns from this helper alone; the calling test is marked failed but goes on.
    ASSERT_LT(clock.elapsed(), 10000) << "the condition did not hold in time";
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
}
