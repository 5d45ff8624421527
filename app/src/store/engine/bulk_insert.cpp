#include "store/engine/bulk_insert.h"

#include "store/engine/app_database.h"
#include "store/engine/table_descriptor.h"

#include <sqlite3.h>

#include <QStringList>

#include <algorithm>

namespace {
// Rows per statement: the statement's start and end cost about as much as
// its rows, so a hundred of them halve the time of a large load.
constexpr int kRowsPerBatch = 100;
constexpr int kMaxParameters = 32766;
}  // namespace

BulkInsert::BulkInsert(AppDatabase& db, const TableDescriptor& table)
    : db_(db.connectionHandle()),
      table_(table),
      columns_(int(table.columns().size())),
      rowsPerBatch_(std::max(1, std::min(kRowsPerBatch, kMaxParameters / std::max(columns_, 1)))) {
  db.markWritten(table.actualTableName(), WriteKind::Insert);
}

BulkInsert::~BulkInsert() {
  sqlite3_finalize(batch_);
  sqlite3_finalize(single_);
}

sqlite3_stmt* BulkInsert::prepare(int rows) {
  QStringList names;
  for (const ColumnDecl& c : table_.columns()) names << ColumnDecl::quote(c.name());
  const QString oneRow =
      QLatin1Char('(') + QStringList(qsizetype(columns_), QStringLiteral("?")).join(u',') + QLatin1Char(')');
  // OR FAIL: a refused row stops the statement without the statement journal
  // that undoing its earlier rows would need; the caller's rollback undoes them.
  const QString sql = QStringLiteral("INSERT OR FAIL INTO ") + ColumnDecl::quote(table_.actualTableName()) +
                      QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ") +
                      QStringList(qsizetype(rows), oneRow).join(u',');
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), 0, &stmt, nullptr) != SQLITE_OK) fail();
  return stmt;
}

void BulkInsert::insert(std::size_t count, const BindRow& bindRow) {
  std::size_t row = 0;
  const auto perBatch = std::size_t(rowsPerBatch_);
  if (count >= perBatch && rowsPerBatch_ > 1) {
    if (!batch_) batch_ = prepare(rowsPerBatch_);
    for (; count - row >= perBatch; row += perBatch) {
      for (std::size_t i = 0; i < perBatch; ++i) {
        Row values(*this, batch_, int(i) * columns_);
        bindRow(row + i, values);
      }
      run(batch_, row);
    }
  }
  if (row < count && !single_) single_ = prepare(1);
  for (; row < count; ++row) {
    Row values(*this, single_, 0);
    bindRow(row, values);
    run(single_, row);
  }
}

void BulkInsert::run(sqlite3_stmt* stmt, std::size_t firstRow) {
  if (sqlite3_step(stmt) == SQLITE_DONE) {
    sqlite3_reset(stmt);
    return;
  }
  const int code = sqlite3_extended_errcode(db_);
  const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
  // The rows of this statement that went in before the refused one.
  const auto inserted = std::size_t(std::max(sqlite3_changes(db_), 0));
  sqlite3_reset(stmt);
  const DbError error(code, message, QString::fromUtf8(sqlite3_sql(stmt)).left(200));
  if ((code & 0xff) != SQLITE_CONSTRAINT) throw error;
  throw BulkInsertError(error, firstRow + inserted);
}

void BulkInsert::check(int rc) const {
  if (rc != SQLITE_OK) fail();
}

void BulkInsert::fail() const { throw DbError(sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_))); }

void BulkInsert::Row::bindNull(int column) { owner_.check(sqlite3_bind_null(stmt_, offset_ + column + 1)); }

void BulkInsert::Row::bindInteger(int column, std::int64_t value) {
  owner_.check(sqlite3_bind_int64(stmt_, offset_ + column + 1, value));
}

void BulkInsert::Row::bindReal(int column, double value) {
  owner_.check(sqlite3_bind_double(stmt_, offset_ + column + 1, value));
}

void BulkInsert::Row::bindText(int column, const char* utf8, std::size_t size) {
  // A null pointer would bind NULL; an empty text needs some address.
  owner_.check(sqlite3_bind_text64(stmt_, offset_ + column + 1, utf8 ? utf8 : "", sqlite3_uint64(size), SQLITE_STATIC,
                                   SQLITE_UTF8));
}
