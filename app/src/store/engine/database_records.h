/*
 * Builds typed SELECT statements and checks records before they are written. A select gathers
 * conditions, order and limit, turns them into SQL when read, and maps the returned rows to the
 * record type. The record writes convert a record to a column map, validate it against its table's
 * descriptor and throw InvalidDataError before any SQL runs; only then do they pass the map to the
 * untyped write functions of AppDatabase.
 */
#pragma once
// Typed reads and writes of table records inside a unit of work: the
// SelectBuilder and the definitions of AppDatabase's typed writes. DAOs and
// the code that runs inside units include this; callers that only start
// units need app_database.h alone.

#include "store/engine/app_database.h"
#include "store/engine/record_kit.h"
#include "store/engine/where.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

// Typed select of one table: where-conditions joined with AND, order, limit.
template <class Row>
class SelectBuilder {
public:
  explicit SelectBuilder(AppDatabase& db) : db_(db) {}
  SelectBuilder& where(Where w) {
    // Each call narrows the selection further; it does not replace the earlier condition.
    where_ = std::move(where_) && std::move(w);
    return *this;
  }
  SelectBuilder& orderBy(const ColumnDecl& column, bool descending = false) {
    // Calls add up in order: the first column sorts the rows, later ones break ties.
    order_ << ColumnDecl::quote(column.name()) + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return *this;
  }
  // A second call replaces both values, so calling it without an offset clears an earlier one.
  SelectBuilder& limit(int count, std::optional<int> offset = std::nullopt) {
    limit_ = count;
    offset_ = offset;
    return *this;
  }
  QString sql() const;
  std::vector<Row> get();
  // None for no row; TooManyRowsError for more than one.
  std::optional<Row> getSingleOrNull();
  // NoRowError for no row; TooManyRowsError for more than one.
  Row getSingle();

private:
  AppDatabase& db_;
  Where where_;
  QStringList order_;
  std::optional<int> limit_;
  std::optional<int> offset_;
};

class NoRowError : public std::runtime_error {
public:
  explicit NoRowError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

template <class R>
auto AppDatabase::insert(const R& record, InsertMode mode) {
  const TableDescriptor& table = R::TableType::descriptor();
  const ColumnMap columns = recordColumns(record);
  // The flag is true for the writes that can create a row and false in update(), where the record
  // may carry only the columns to change.
  ValidationReport report = table.validateIntegrity(columns, true);
  if (!report.isValid()) throw InvalidDataError(record.toString(), std::move(report));
  return insertColumns(table, columns, mode);
}

template <class R>
auto AppDatabase::insertOnConflictUpdate(const R& record) {
  const TableDescriptor& table = R::TableType::descriptor();
  const ColumnMap columns = recordColumns(record);
  ValidationReport report = table.validateIntegrity(columns, true);
  if (!report.isValid()) throw InvalidDataError(record.toString(), std::move(report));
  return upsertColumns(table, columns);
}

template <class R>
auto AppDatabase::update(const R& record, const Where& where) {
  const TableDescriptor& table = R::TableType::descriptor();
  const ColumnMap columns = recordColumns(record);
  ValidationReport report = table.validateIntegrity(columns, false);
  if (!report.isValid()) throw InvalidDataError(record.toString(), std::move(report));
  // With no columns there is nothing to set, so no SQL runs and the result is 0. Both returns must
  // have the same type for the deduced result, so updateColumns() has to return int as well.
  if (columns.empty()) return 0;
  return updateColumns(table, columns, where);
}

template <class R>
auto AppDatabase::replace(const R& record) {
  const TableDescriptor& table = R::TableType::descriptor();
  ColumnMap columns;
  // Only the branch that fits the record type is compiled, so a record needs just the form of
  // toColumns() that its kind calls for.
  if constexpr (R::kIsRowRecord)
    columns = record.toColumns(false);
  else
    columns = record.toColumns();
  ValidationReport report = table.validateIntegrity(columns, true);
  // A replace must name the row it replaces, so each primary key column has to be in the map. A
  // missing one joins the other failures in the report, and the caller sees them all in one error.
  for (int k : table.primaryKey())
    if (!columns.contains(table.columnAt(k).name()))
      report.add(table.columnAt(k).fieldName(), QString::fromUtf8(db_messages::kRequired));
  if (!report.isValid()) throw InvalidDataError(record.toString(), std::move(report));
  return replaceColumns(table, columns);
}

template <class Table>
auto AppDatabase::deleteWhere(const Where& where) {
  return deleteRows(Table::descriptor(), where);
}

template <class R>
auto AppDatabase::insertAll(const std::vector<R>& records, InsertMode mode) {
  // The first record that fails validation throws out of the loop, and the records after it are
  // not tried.
  inTransaction([&]() {
    for (const R& r : records) insert(r, mode);
  });
}

template <class Row>
QString SelectBuilder<Row>::sql() const {
  const TableDescriptor& t = Row::TableType::descriptor();
  QString s = QStringLiteral("SELECT * FROM ") + ColumnDecl::quote(t.actualTableName());
  // Condition values stay out of this text; get() and getSingleOrNull() pass where_.args() beside
  // it, so both must come from the same unchanged condition.
  if (!where_.isEmpty()) s += QStringLiteral(" WHERE ") + where_.sql();
  if (!order_.isEmpty()) s += QStringLiteral(" ORDER BY ") + order_.join(QStringLiteral(", "));
  if (limit_) {
    s += QStringLiteral(" LIMIT ") + QString::number(*limit_);
    // SQLite has no OFFSET without a LIMIT, hence the nesting: limit(20, 40) gives " LIMIT 20
    // OFFSET 40".
    if (offset_) s += QStringLiteral(" OFFSET ") + QString::number(*offset_);
  }
  return s;
}

template <class Row>
std::vector<Row> SelectBuilder<Row>::get() {
  return Row::fromRows(db_.customSelect(sql(), where_.args()));
}

template <class Row>
std::optional<Row> SelectBuilder<Row>::getSingleOrNull() {
  // No limit is added, so a second match is noticed and the error gives the full count. A caller
  // that sets limit(1) gets the first row and no such error.
  const QueryRows rows = db_.customSelect(sql(), where_.args());
  if (rows.empty()) return std::nullopt;
  if (rows.size() > 1)
    throw TooManyRowsError(QStringLiteral("Too many rows: a single-row read of %1 found %2")
                               .arg(Row::TableType::descriptor().actualTableName())
                               .arg(rows.size()));
  return Row::fromRow(rows.front());
}

template <class Row>
Row SelectBuilder<Row>::getSingle() {
  auto row = getSingleOrNull();
  if (!row) throw NoRowError(QStringLiteral("No row in %1").arg(Row::TableType::descriptor().actualTableName()));
  // The row lives inside the optional, so without the move it would be copied.
  return std::move(*row);
}
