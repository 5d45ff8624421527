#pragma once
// What the creation and upgrade operations get while the file opens. Runs on
// the worker, inside the opening's transaction.

#include "store/engine/sql_value.h"

#include <QSet>
#include <QStringList>
#include <functional>

class AppDatabase;
class ColumnDecl;
class TableDescriptor;

class Migrator {
public:
  explicit Migrator(AppDatabase& db) : db_(db) {}

  AppDatabase& database() { return db_; }
  // CREATE TABLE IF NOT EXISTS with the table's full definition.
  void createTable(const TableDescriptor& table);
  // ALTER TABLE … ADD COLUMN with the column's full definition; a column that
  // exists fails with SQLite's duplicate-column error (DbError).
  void addColumn(const TableDescriptor& table, const ColumnDecl& column);
  // Raw SQL (one statement); `tables` are the tables it writes, if any.
  void execute(const QString& sql, const SqlArgs& args = {}, const QSet<QString>& tables = {});
  QueryRows select(const QString& sql, const SqlArgs& args = {});
  // The schema version stored in the file (SQLite's user version).
  int userVersion();
  bool tableExists(const QString& table);
  // Column names as PRAGMA table_info gives them, in table order.
  QStringList columnNames(const QString& table);

private:
  AppDatabase& db_;
};

// The create and upgrade operations. onCreate runs for a file whose version is
// 0; onUpgrade(from, to) for one below the schema version. onEveryOpen runs at
// every opening, after either, in the same transaction: it makes sure the file
// holds what the current schema needs whatever version it records. Any may be
// empty.
struct MigrationStrategy {
  std::function<void(Migrator&)> onCreate;
  std::function<void(Migrator&, int from, int to)> onUpgrade;
  std::function<void(Migrator&)> onEveryOpen;
  // Whether this installation has made its database before (as known outside
  // the documents folder): then a missing file is refused and an empty one is
  // a damaged one, never replaced by a new one. Asked on the worker before opening.
  std::function<bool()> madeBefore;
};
