/*
 * Gives a test its own database in a temporary folder, built and seeded by the migration strategy,
 * and lets the test body use it with plain synchronous calls. Work goes in as a callable to
 * db->run, and the resulting task is driven to its end before the helper returns. The repository
 * and raw SQL helpers share that one route, so a later read sees what an earlier call wrote.
 */
#pragma once
// A real database (creation sequence, seeds and all) on a temp folder.

#include "store/engine/app_database.h"
#include "data/schema/app_database_migrations.h"
#include "support/async_test.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace settings_data {

inline const QString kAdminPassword = QStringLiteral("482913");

class DataTest : public ::testing::Test {
protected:
  DataTest() {
    db = std::make_unique<AppDatabase>(tmp.filePath(QStringLiteral("docs")),
                                       AppDatabaseMigrations::migrationStrategy(kAdminPassword));
  }

  template <class F>
  auto run(F unit) {
    return testing_support::runTask(db->run(std::move(unit)));
  }
  // `f(R&)` as one unit, R a repository built over the database there.
  template <class R, class F>
  auto on(F f) {
    return run([f = std::move(f)](AppDatabase& d) {
      R repository(d);
      return f(repository);
    });
  }
  template <class T>
  T await(QCoro::Task<T> task) {
    return testing_support::runTask(std::move(task));
  }
  void await(QCoro::Task<void> task) { testing_support::runTask(std::move(task)); }

  void exec(const QString& sql) {
    run([sql](AppDatabase& d) { d.customStatement(sql); });
  }
  SqlValue scalar(const QString& sql) {
    return run([sql](AppDatabase& d) {
      const QueryRows rows = d.customSelect(sql);
      return rows.empty() ? SqlValue() : rows.front().at(0);
    });
  }
  qint64 count(const QString& table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInteger(); }

  // Declared before db: members are destroyed in reverse order, so the database goes before its
  // folder.
  testing_support::TempDir tmp;
  std::unique_ptr<AppDatabase> db;
};

}  // namespace settings_data
