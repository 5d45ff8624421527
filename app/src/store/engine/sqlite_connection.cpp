#include "store/engine/sqlite_connection.h"

#include "store/engine/db_errors.h"

#include <sqlite3.h>

namespace {
// Reaching this count empties the whole cache at once; there is no eviction of single statements.
constexpr int kCacheLimit = 256;
constexpr int kBusyTimeoutMs = 5000;

QString utf8Text(sqlite3_stmt* stmt, int i) {
  // Text first, then its length: SQLite's documented order for one read.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
  // Taking the length from SQLite instead of searching for a terminator keeps text with an
  // embedded zero character whole.
  return QString::fromUtf8(text, sqlite3_column_bytes(stmt, i));
}

SqlValue readColumn(sqlite3_stmt* stmt, int i) {
  // The type is asked before any read, because SQLite leaves it undefined once a column value has
  // been converted. Blobs fall into the default case and are read as UTF-8 text.
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      return SqlValue(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
      return SqlValue(sqlite3_column_double(stmt, i));
    case SQLITE_NULL:
      return SqlValue();
    default:
      return SqlValue(utf8Text(stmt, i));
  }
}
}  // namespace

// Borrows a cached statement for one run. The cache remains the owner, so the destructor resets
// instead of finalizing. Do not hold two at once: equal SQL would share one statement, and
// preparing other SQL may empty the cache under the first.
class SqliteConnection::Use {
public:
  Use(SqliteConnection& c, const QString& sql, const SqlArgs& args) : stmt_(c.prepare(sql)) {
    bindArgs(stmt_, args, sql);
  }
  ~Use() {
    // The reset ends the run, which also lets go of the locks a half-read statement holds.
    // Clearing the bindings afterwards drops SQLite's copies of the arguments, so none carry over
    // to the next run.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  sqlite3_stmt* get() const { return stmt_; }

private:
  sqlite3_stmt* stmt_;
};

SqliteConnection::~SqliteConnection() { close(); }

void SqliteConnection::open(const QString& path) {
  close();
  // A local handle is used until all checks have passed, so a failed open leaves the object
  // closed.
  sqlite3* db = nullptr;
  const QByteArray utf8 = path.toUtf8();
  const int rc =
      sqlite3_open_v2(utf8.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open database");
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    // SQLite usually hands out a handle even when opening fails, and it has to be closed. Message
    // and code are read before this, as they belong to the handle; closing null does nothing.
    sqlite3_close_v2(db);
    throw DbError(code, message + QStringLiteral(" (") + path + QLatin1Char(')'));
  }
  // READWRITE still opens a file the process may not write, read-only and
  // without an error; such a file is refused here, before anything reads it.
  if (sqlite3_db_readonly(db, "main") == 1) {
    sqlite3_close_v2(db);
    throw DbError(SQLITE_READONLY, QStringLiteral("the database file is read-only (") + path + QLatin1Char(')'));
  }
  sqlite3_extended_result_codes(db, 1);
  // Another connection (the program's own tool, a backup) holding a lock for a
  // moment makes a write wait instead of failing.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  db_ = db;
}

void SqliteConnection::close() {
  // Statements go first, since sqlite3_close_v2 keeps a connection alive until its last statement
  // is finalized. A second close() finds an empty cache and a null handle and does nothing.
  for (sqlite3_stmt* s : std::as_const(cache_)) sqlite3_finalize(s);
  cache_.clear();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// The returned statement belongs to the cache and must not be finalized by the caller. The key is
// the exact text, so SQL that differs in a single space is compiled separately.
sqlite3_stmt* SqliteConnection::prepare(const QString& sql) {
  if (!db_) throw DbError(SQLITE_MISUSE, QStringLiteral("the database is not open"), sql);
  if (auto it = cache_.constFind(sql); it != cache_.constEnd()) return *it;
  if (cache_.size() >= kCacheLimit) {
    for (sqlite3_stmt* s : std::as_const(cache_)) sqlite3_finalize(s);
    cache_.clear();
  }
  sqlite3_stmt* stmt = nullptr;
  // The length is in bytes, two per UTF-16 unit. Just the first statement of the text is compiled;
  // text with several belongs in executeScript. The persistent flag tells SQLite that the
  // statement will be kept for a long time.
  const int rc = sqlite3_prepare16_v3(db_, sql.utf16(), int(sql.size() * 2), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) fail(rc, sql);
  // Blank or comment-only SQL compiles without an error but yields no statement.
  if (!stmt) throw DbError(SQLITE_MISUSE, QStringLiteral("empty statement"), sql);
  cache_.insert(sql, stmt);
  return stmt;
}

void SqliteConnection::bindArgs(sqlite3_stmt* stmt, const SqlArgs& args, const QString& sql) {
  const int expected = sqlite3_bind_parameter_count(stmt);
  // Checked up front because SQLite would treat an unbound placeholder as NULL without complaint.
  if (expected != int(args.size()))
    throw DbError(SQLITE_RANGE, QStringLiteral("%1 arguments given for %2 placeholders").arg(args.size()).arg(expected),
                  sql);
  for (int i = 0; i < int(args.size()); ++i) {
    const SqlValue& v = args[size_t(i)];
    int rc = SQLITE_OK;
    switch (v.kind()) {
      case SqlValue::Kind::Null:
        // Placeholders count from 1 and args from 0, hence i + 1 in each bind call.
        rc = sqlite3_bind_null(stmt, i + 1);
        break;
      case SqlValue::Kind::Integer:
        rc = sqlite3_bind_int64(stmt, i + 1, v.integer());
        break;
      case SqlValue::Kind::Real:
        rc = sqlite3_bind_double(stmt, i + 1, v.real());
        break;
      case SqlValue::Kind::Text:
        // SQLITE_TRANSIENT makes SQLite copy the text, so the statement does not depend on how
        // long args lives. The length is again in bytes: "abc" passes 6.
        rc = sqlite3_bind_text16(stmt, i + 1, v.text().utf16(), int(v.text().size() * 2), SQLITE_TRANSIENT);
        break;
      case SqlValue::Kind::Expression:
        throw DbError(SQLITE_MISUSE, QStringLiteral("an SQL expression cannot be a bound argument"), sql);
    }
    if (rc != SQLITE_OK) failOn(sqlite3_db_handle(stmt), rc, sql);
  }
}

QueryRows SqliteConnection::query(const QString& sql, const SqlArgs& args) {
  Use use(*this, sql, args);
  sqlite3_stmt* stmt = use.get();
  const int n = sqlite3_column_count(stmt);
  QStringList names;
  names.reserve(n);
  for (int i = 0; i < n; ++i) names << QString(static_cast<const QChar*>(sqlite3_column_name16(stmt, i)));
  // One name table is shared by all rows of the result, so each row stores just its values and a
  // pointer.
  auto columns = std::make_shared<const ResultColumns>(names);
  QueryRows rows;
  // Reads the whole result into memory, which lets the rows outlive the statement. An error midway
  // throws, and the rows read so far are discarded.
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) fail(rc, sql);
    std::vector<SqlValue> values;
    values.reserve(size_t(n));
    for (int i = 0; i < n; ++i) values.push_back(readColumn(stmt, i));
    rows.emplace_back(columns, std::move(values));
  }
  return rows;
}

int SqliteConnection::execute(const QString& sql, const SqlArgs& args) {
  Use use(*this, sql, args);
  // Rows are stepped over and dropped, so a statement that returns some, such as one with
  // RETURNING, still runs to its end.
  for (;;) {
    const int rc = sqlite3_step(use.get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) fail(rc, sql);
  }
  // SQLite counts the latest INSERT, UPDATE or DELETE. After another kind of statement this is
  // still the earlier count, so use the result for those three only.
  return sqlite3_changes(db_);
}

// Gives the first column of the first row. No row at all and a stored NULL both come back as a
// NULL value.
SqlValue SqliteConnection::scalar(const QString& sql, const SqlArgs& args) {
  Use use(*this, sql, args);
  SqlValue out;
  const int rc = sqlite3_step(use.get());
  if (rc == SQLITE_ROW) {
    // Copied before stepping on, because the next step invalidates the column data.
    out = readColumn(use.get(), 0);
    int more;
    // The remaining rows are stepped through so that the statement finishes and a late error is
    // still reported.
    while ((more = sqlite3_step(use.get())) == SQLITE_ROW) {
    }
    if (more != SQLITE_DONE) fail(more, sql);
  } else if (rc != SQLITE_DONE) {
    fail(rc, sql);
  }
  return out;
}

// Runs any number of statements, without arguments. Statements before a failing one keep their
// effect unless the script opened a transaction itself.
void SqliteConnection::executeScript(const QString& sql) {
  if (!db_) throw DbError(SQLITE_MISUSE, QStringLiteral("the database is not open"), sql);
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
    // SQLite allocated this text, so it is released here, after being copied into message and
    // before the throw.
    sqlite3_free(error);
    throw DbError(sqlite3_extended_errcode(db_), message, sql);
  }
}

namespace {
// Runs one parameterless statement and gives the first column of its last row.
QString pragma(sqlite3* db, const char* sql) {
  QString result;
  char* error = nullptr;
  const int rc = sqlite3_exec(
      db, sql,
      [](void* out, int columns, char** values, char**) {
        // Each row overwrites the result, and a NULL leaves it as it was. Returning 0 asks SQLite
        // to go on; any other number would abort the run.
        if (columns > 0 && values[0]) *static_cast<QString*>(out) = QString::fromUtf8(values[0]);
        return 0;
      },
      &result, &error);
  if (rc != SQLITE_OK) {
    const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(error);
    throw DbError(sqlite3_extended_errcode(db), message, QString::fromUtf8(sql));
  }
  return result;
}
}  // namespace

QString SqliteConnection::applyDurableJournal(sqlite3* db) {
  if (!db) throw DbError(SQLITE_MISUSE, QStringLiteral("the database is not open"));
  // SQLite answers with the mode now in force instead of failing when WAL is not possible, so the
  // answer has to be compared. The synchronous level follows the mode: FULL with WAL, EXTRA with
  // the rollback journal. That level is a setting of the connection, not of the file, so it has to
  // be applied again after each open.
  if (pragma(db, "PRAGMA journal_mode = WAL").compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
    pragma(db, "PRAGMA synchronous = FULL");
    return QStringLiteral("wal");
  }
  pragma(db, "PRAGMA journal_mode = DELETE");
  pragma(db, "PRAGMA synchronous = EXTRA");
  return QStringLiteral("delete");
}

void SqliteConnection::checkpoint() {
  // Copies the write-ahead log into the database file and cuts the log to zero length; without an
  // open database nothing happens.
  if (db_) pragma(db_, "PRAGMA wal_checkpoint(TRUNCATE)");
}

// Call this and changes() while the database is open, directly after the statement in question, as
// a later one replaces the number.
qint64 SqliteConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

int SqliteConnection::changes() const { return sqlite3_changes(db_); }

void SqliteConnection::failOn(sqlite3* db, int rc, const QString& sql) {
  // Code and message describe the latest call on the handle, so this must run before any other
  // SQLite call on it. If the handle reports no error, rc stands in as the code.
  const int code = db ? sqlite3_extended_errcode(db) : rc;
  const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
  throw DbError(code ? code : rc, message, sql);
}
