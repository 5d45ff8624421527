#pragma once
// A database on a temp folder over a small stand-in schema: roles, the test
// tables and the tables the before-open steps and the delete rules touch.

#include "store/engine/app_database.h"
#include "support/async_test.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <vector>

namespace db_test {

struct LogEntry {
  QString message;
  QString error;
};

// CREATE statements of the stand-in schema.
QStringList standInTables();
// A creation list that runs `statements` (and counts its runs in *runs when given).
MigrationStrategy creating(QStringList statements, int* runs = nullptr);

class DbTest : public ::testing::Test {
protected:
  // Documents folder with missing parents, as a fresh installation has it.
  QString docs() const { return tmp.filePath(QStringLiteral("home/docs/Tallora")); }
  QString dbFile() const { return docs() + QStringLiteral("/app_database.sqlite"); }

  AppDatabase& open(MigrationStrategy strategy) {
    db = std::make_unique<AppDatabase>(docs(), std::move(strategy));
    db->setLogSink([this](const QString& m, const QString& e) { logs.push_back({m, e}); });
    return *db;
  }
  AppDatabase& open() { return open(creating(standInTables(), &creations)); }
  void reopen() {
    db.reset();
    open();
  }

  template <class F>
  auto run(F unit) {
    return testing_support::runTask(db->run(std::move(unit)));
  }
  template <class F>
  auto transaction(F unit) {
    return testing_support::runTask(db->transaction(std::move(unit)));
  }
  // Runs a query in a unit and returns the first column of the first row.
  SqlValue scalar(const QString& sql) {
    return run([sql](AppDatabase& d) {
      const QueryRows rows = d.customSelect(sql);
      return rows.empty() ? SqlValue() : rows.front().at(0);
    });
  }

  testing_support::TempDir tmp;
  std::vector<LogEntry> logs;
  int creations = 0;
  std::unique_ptr<AppDatabase> db;
};

}  // namespace db_test
