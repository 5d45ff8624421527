#pragma once
// A read stepped row by row on the database's connection, for results too
// large to hold as QueryRows first (a year of stock movements or sold lines):
// each row goes straight into the caller's records, so nothing is held twice.
// Worker side: use only inside a unit of work.

#include "store/engine/sql_value.h"

#include <QByteArrayView>

class AppDatabase;
struct sqlite3;
struct sqlite3_stmt;

class RowCursor {
public:
  // Prepares `sql` and binds `args`; DbError when either fails.
  RowCursor(AppDatabase& db, const QString& sql, const SqlArgs& args = {});
  ~RowCursor();
  RowCursor(const RowCursor&) = delete;
  RowCursor& operator=(const RowCursor&) = delete;

  // Steps to the next row: false after the last one, DbError on failure.
  bool next();

  bool isNull(int column) const;
  // The stored value's class: Null, Integer, Real or Text (a blob reads as text).
  SqlValue::Kind kind(int column) const;
  // The cell as a value, for the reading rules of a cell stored in another class.
  SqlValue value(int column) const;
  qint64 integer(int column) const;
  double real(int column) const;
  QString text(int column) const;
  // The stored text as UTF-8, valid until the next step.
  QByteArrayView utf8(int column) const;

private:

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  QString sql_;
};
