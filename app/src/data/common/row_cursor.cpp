/*
 * Wraps one prepared SQLite statement: the constructor prepares and binds it, next() moves it from
 * row to row, and the column readers look at the current row, so they make sense only after next()
 * has returned true. The destructor finalizes the statement.
 */
#include "data/common/row_cursor.h"

#include "store/engine/app_database.h"
#include "store/engine/db_errors.h"
#include "store/engine/sqlite_connection.h"

#include <sqlite3.h>

RowCursor::RowCursor(AppDatabase& db, const QString& sql, const SqlArgs& args) : db_(db.connectionHandle()), sql_(sql) {
  if (!db_) throw DbError(SQLITE_MISUSE, QStringLiteral("the database is not open"), sql);
  // The length is in bytes: "SELECT 1" has 8 UTF-16 units, so 16 is passed.
  const int rc = sqlite3_prepare16_v2(db_, sql.utf16(), int(sql.size() * 2), &stmt_, nullptr);
  if (rc != SQLITE_OK) SqliteConnection::failOn(db_, rc, sql_);
  // SQLite reports success with no statement when the text is blank or only a comment.
  if (!stmt_) throw DbError(SQLITE_MISUSE, QStringLiteral("empty statement"), sql);
  try {
    SqliteConnection::bindArgs(stmt_, args, sql);
  } catch (...) {
    sqlite3_finalize(stmt_);  // the destructor does not run for a constructor that throws
    throw;
  }
}

RowCursor::~RowCursor() { sqlite3_finalize(stmt_); }

bool RowCursor::next() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  SqliteConnection::failOn(db_, rc, sql_);
}

bool RowCursor::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

SqlValue::Kind RowCursor::kind(int column) const {
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
      return SqlValue::Kind::Integer;
    case SQLITE_FLOAT:
      return SqlValue::Kind::Real;
    case SQLITE_NULL:
      return SqlValue::Kind::Null;
    default:
      return SqlValue::Kind::Text;
  }
}

SqlValue RowCursor::value(int column) const {
  // The class is asked before the cell is read, because SQLite leaves the column type undefined
  // after a conversion.
  switch (kind(column)) {
    case SqlValue::Kind::Integer:
      return SqlValue(integer(column));
    case SqlValue::Kind::Real:
      return SqlValue(real(column));
    case SqlValue::Kind::Text:
      return SqlValue(text(column));
    default:
      return SqlValue();
  }
}

qint64 RowCursor::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

double RowCursor::real(int column) const { return sqlite3_column_double(stmt_, column); }

QString RowCursor::text(int column) const {
  const QByteArrayView bytes = utf8(column);
  return QString::fromUtf8(bytes.data(), bytes.size());
}

QByteArrayView RowCursor::utf8(int column) const {
  // The text call comes first: it may convert the cell to UTF-8, and the byte count must be that
  // of the converted text. A NULL cell gives an empty view.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return QByteArrayView(text, sqlite3_column_bytes(stmt_, column));
}
