/*
 * Turns a column's declared properties into the SQL text that creates it. The default builders
 * store finished SQL text at once, and definitionSql() later joins the quoted name, type,
 * nullability, default and constraints, unless an own definition stands in for all that follows
 * the type.
 */
#include "store/engine/column_decl.h"

ColumnDecl::ColumnDecl(QString name, SqlType type) : name_(std::move(name)), type_(type) { field_ = camelCase(name_); }

ColumnDecl& ColumnDecl::defaultValue(const SqlValue& literal) {
  default_ = literalSql(literal);
  return *this;
}

ColumnDecl& ColumnDecl::defaultExpression(const QString& sql) {
  // SQLite takes an expression as a column default only inside parentheses, so they are added here
  // and callers pass the bare expression.
  default_ = QLatin1Char('(') + sql + QLatin1Char(')');
  return *this;
}

ColumnDecl& ColumnDecl::defaultNow() {
  // strftime() returns text; the cast makes the stored default an integer.
  return defaultExpression(QStringLiteral("CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)"));
}

ColumnDecl& ColumnDecl::defaultToday() {
  return defaultExpression(QStringLiteral("CAST(strftime('%s', CURRENT_DATE) AS INTEGER)"));
}

QString ColumnDecl::sqlTypeName() const {
  switch (type_) {
    case SqlType::Real:
      return QStringLiteral("REAL");
    case SqlType::Text:
      return QStringLiteral("TEXT");
    default:
      return QStringLiteral("INTEGER");
  }
}

QString ColumnDecl::constraintText() const {
  QStringList parts;
  if (autoIncrement_) parts << QStringLiteral("PRIMARY KEY AUTOINCREMENT");
  if (!constraint_.isEmpty()) parts << constraint_;
  if (type_ == SqlType::Boolean) parts << QStringLiteral("CHECK (%1 IN (0, 1))").arg(quote(name_));
  return parts.join(QLatin1Char(' '));
}

QString ColumnDecl::definitionSql() const {
  QString out = quote(name_) + QLatin1Char(' ') + sqlTypeName();
  // Returning here also leaves out the CHECK that a boolean column otherwise gets.
  if (ownDefinition_) return out + QLatin1Char(' ') + *ownDefinition_;
  out += nullable_ ? QLatin1String(" NULL") : QLatin1String(" NOT NULL");
  if (!default_.isEmpty()) out += QLatin1String(" DEFAULT ") + default_;
  const QString c = constraintText();
  if (!c.isEmpty()) out += QLatin1Char(' ') + c;
  return out;
}

QString ColumnDecl::camelCase(const QString& sqlName) {
  QString out;
  out.reserve(sqlName.size());
  bool upper = false;
  for (QChar ch : sqlName) {
    if (ch == QLatin1Char('_')) {
      // An underscore is dropped and raises the next letter only once output exists:
      // "password_hash" gives "passwordHash", "_id" gives "id".
      upper = !out.isEmpty();
      continue;
    }
    out += upper ? ch.toUpper() : ch;
    upper = false;
  }
  return out;
}

QString ColumnDecl::quote(const QString& identifier) {
  QString inner = identifier;
  inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString ColumnDecl::literalSql(const SqlValue& literal) {
  switch (literal.kind()) {
    case SqlValue::Kind::Null:
      return QStringLiteral("NULL");
    case SqlValue::Kind::Integer:
      return QString::number(literal.integer());
    case SqlValue::Kind::Real:
      return realToText(literal.real());
    case SqlValue::Kind::Text: {
      QString inner = literal.text();
      // A quote inside the text is doubled so it cannot end the literal: O'Brien becomes
      // 'O''Brien'.
      inner.replace(QLatin1Char('\''), QLatin1String("''"));
      return QLatin1Char('\'') + inner + QLatin1Char('\'');
    }
    case SqlValue::Kind::Expression:
      return QLatin1Char('(') + literal.text() + QLatin1Char(')');
  }
  return {};
}
