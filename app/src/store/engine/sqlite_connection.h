#pragma once
// Thin owner of one sqlite3 connection with a prepared-statement cache. Used
// only on the database worker.

#include "store/engine/sql_value.h"

#include <QHash>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

class SqliteConnection {
public:
  SqliteConnection() = default;
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Opens (creating) the file; DbError on failure.
  void open(const QString& path);
  void close();
  bool isOpen() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

  QueryRows query(const QString& sql, const SqlArgs& args);
  // Runs one statement to its end; returns sqlite3_changes().
  int execute(const QString& sql, const SqlArgs& args);
  // Runs one statement and returns the first column of its first row (or NULL).
  SqlValue scalar(const QString& sql, const SqlArgs& args);
  // One or more statements without parameters, not cached.
  void executeScript(const QString& sql);
  qint64 lastInsertRowId() const;
  int changes() const;

  // Journal settings of this connection; see applyDurableJournal.
  QString useDurableJournal() { return applyDurableJournal(db_); }
  // A commit must be on disk when it returns and survive a power cut: WAL with
  // synchronous FULL. Where the file cannot have WAL (SQLite keeps another
  // mode), DELETE with synchronous EXTRA, which also syncs the folder after
  // the journal is deleted. Returns the journal mode in use ("wal" or
  // "delete"); DbError when a statement fails (a locked file).
  static QString applyDurableJournal(sqlite3* db);
  // Binds `args` to `stmt`'s placeholders in order; DbError (with the
  // connection's message) on a count mismatch, an expression or a refused value.
  static void bindArgs(sqlite3_stmt* stmt, const SqlArgs& args, const QString& sql);
  // Throws the DbError of `rc` on `db`: its extended code and message, as
  // every read and write reports them.
  [[noreturn]] static void failOn(sqlite3* db, int rc, const QString& sql);
  // Copies the WAL into the file and empties it; done before closing at exit.
  void checkpoint();

private:
  // A cached statement, reset and with bindings cleared; returned to the
  // cache (reset) when the Use ends.
  class Use;
  sqlite3_stmt* prepare(const QString& sql);
  [[noreturn]] void fail(int rc, const QString& sql) const { failOn(db_, rc, sql); }

  sqlite3* db_ = nullptr;
  QHash<QString, sqlite3_stmt*> cache_;
};
