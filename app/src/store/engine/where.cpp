/*
 * Builds SQL conditions as text paired with arguments: the column factories write a quoted name
 * and one ? for each value, and the operators merge two such pairs. Arguments must stay in
 * placeholder order, because they are bound by position. A default Where has empty text and stands
 * for no condition.
 */
#include "store/engine/where.h"

Where Where::raw(QString sql, SqlArgs args) {
  Where w;
  w.sql_ = std::move(sql);
  w.args_ = std::move(args);
  return w;
}

Where Where::compare(const ColumnDecl& column, const char* op, SqlValue value) {
  Where w;
  w.sql_ = ColumnDecl::quote(column.name()) + QLatin1Char(' ') + QLatin1String(op) + QStringLiteral(" ?");
  w.args_.push_back(std::move(value));
  return w;
}

Where Where::eq(const ColumnDecl& column, SqlValue value) {
  if (value.isNull()) return isNull(column);
  return compare(column, "=", std::move(value));
}
Where Where::ne(const ColumnDecl& column, SqlValue value) {
  // "col" <> NULL is never true in SQL, so binding the null would match no row. With a value, rows
  // whose column is NULL are not matched either.
  if (value.isNull()) return isNotNull(column);
  return compare(column, "<>", std::move(value));
}
Where Where::lt(const ColumnDecl& column, SqlValue value) { return compare(column, "<", std::move(value)); }
Where Where::le(const ColumnDecl& column, SqlValue value) { return compare(column, "<=", std::move(value)); }
Where Where::gt(const ColumnDecl& column, SqlValue value) { return compare(column, ">", std::move(value)); }
Where Where::ge(const ColumnDecl& column, SqlValue value) { return compare(column, ">=", std::move(value)); }

Where Where::isNull(const ColumnDecl& column) {
  return raw(ColumnDecl::quote(column.name()) + QStringLiteral(" IS NULL"));
}
Where Where::isNotNull(const ColumnDecl& column) {
  return raw(ColumnDecl::quote(column.name()) + QStringLiteral(" IS NOT NULL"));
}

Where Where::in(const ColumnDecl& column, SqlArgs values) {
  // The constant is false but not empty, so join() keeps it; an empty Where would drop out and let
  // every row through.
  if (values.empty()) return raw(QStringLiteral("0"));
  QStringList marks;
  for (size_t i = 0; i < values.size(); ++i) marks << QStringLiteral("?");
  return raw(ColumnDecl::quote(column.name()) + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) +
                 QLatin1Char(')'),
             std::move(values));
}

namespace {
Where join(Where a, Where b, const char* op) {
  // An empty side drops out for OR too: no condition || x gives x, not all rows.
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  SqlArgs args = a.args();
  args.insert(args.end(), b.args().begin(), b.args().end());
  // The brackets keep each side whole: (x OR y) AND z does not turn into x OR (y AND z).
  return Where::raw(QLatin1Char('(') + a.sql() + QStringLiteral(") ") + QLatin1String(op) + QStringLiteral(" (") +
                        b.sql() + QLatin1Char(')'),
                    std::move(args));
}
}  // namespace

Where operator&&(Where a, Where b) { return join(std::move(a), std::move(b), "AND"); }
Where operator||(Where a, Where b) { return join(std::move(a), std::move(b), "OR"); }
