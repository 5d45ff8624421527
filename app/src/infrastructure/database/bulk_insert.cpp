/*
 * Prepares one INSERT for a whole table, then fills and runs it row by row. The caller binds the
 * columns and calls step, which leaves the statement ready for the next row; SQLite errors from
 * preparing, binding and stepping end in fail, which throws.
 */
#include "infrastructure/database/bulk_insert.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/db_errors.h"
#include "infrastructure/database/table_descriptor.h"

#include <sqlite3.h>

#include <QStringList>

BulkInsert::BulkInsert(AppDatabase& db, const TableDescriptor& table) : db_(db.connectionHandle()) {
  QStringList names;
  QStringList marks;
  // One placeholder per column: two columns give VALUES (?, ?).
  for (const ColumnDecl& c : table.columns()) {
    names << ColumnDecl::quote(c.name());
    marks << QStringLiteral("?");
  }
  sql_ = QStringLiteral("INSERT INTO ") + ColumnDecl::quote(table.actualTableName()) + QStringLiteral(" (") +
         names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
         QLatin1Char(')');
  const QByteArray utf8 = sql_.toUtf8();
  check(sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), 0, &stmt_, nullptr));
  // Marked once, even if no row follows.
  db.markWritten(table.actualTableName(), WriteKind::Insert);
}

BulkInsert::~BulkInsert() { sqlite3_finalize(stmt_); }

// SQLite numbers parameters from 1, the descriptor from 0.
void BulkInsert::bindNull(int column) { check(sqlite3_bind_null(stmt_, column + 1)); }

void BulkInsert::bindInteger(int column, std::int64_t value) { check(sqlite3_bind_int64(stmt_, column + 1, value)); }

void BulkInsert::bindReal(int column, double value) { check(sqlite3_bind_double(stmt_, column + 1, value)); }

void BulkInsert::bindText(int column, const char* utf8, std::size_t size) {
  // A null pointer would bind NULL; an empty text needs some address.
  check(sqlite3_bind_text64(stmt_, column + 1, utf8 ? utf8 : "", sqlite3_uint64(size), SQLITE_STATIC, SQLITE_UTF8));
}

void BulkInsert::step() {
  if (sqlite3_step(stmt_) != SQLITE_DONE) fail();
  // A reset keeps the bindings, so a column not bound again would repeat the previous row's value.
  sqlite3_reset(stmt_);
}

void BulkInsert::check(int rc) const {
  if (rc != SQLITE_OK) fail();
}

void BulkInsert::fail() const {
  // Read before the reset, which can change the connection's error state.
  const int code = sqlite3_extended_errcode(db_);
  const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
  sqlite3_reset(stmt_);
  throw DbError(code, message, sql_);
}
