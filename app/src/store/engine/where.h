#pragma once
// Conditions of typed statements. Column names come from declarations, every
// value is a bound parameter.

#include "store/engine/column_decl.h"

class Where {
public:
  Where() = default;  // no condition

  // Trusted SQL with ? placeholders (never built from user text).
  static Where raw(QString sql, SqlArgs args = {});
  // "col" = ? (a NULL value gives "col" IS NULL).
  static Where eq(const ColumnDecl& column, SqlValue value);
  static Where ne(const ColumnDecl& column, SqlValue value);
  static Where lt(const ColumnDecl& column, SqlValue value);
  static Where le(const ColumnDecl& column, SqlValue value);
  static Where gt(const ColumnDecl& column, SqlValue value);
  static Where ge(const ColumnDecl& column, SqlValue value);
  static Where isNull(const ColumnDecl& column);
  static Where isNotNull(const ColumnDecl& column);
  // "col" IN (?, ?, …); an empty list matches nothing.
  static Where in(const ColumnDecl& column, SqlArgs values);

  friend Where operator&&(Where a, Where b);
  friend Where operator||(Where a, Where b);

  bool isEmpty() const { return sql_.isEmpty(); }
  const QString& sql() const { return sql_; }
  const SqlArgs& args() const { return args_; }

private:
  static Where compare(const ColumnDecl& column, const char* op, SqlValue value);
  QString sql_;
  SqlArgs args_;
};
