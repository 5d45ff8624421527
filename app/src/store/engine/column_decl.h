#pragma once
// Declaration of one table column: everything the CREATE TABLE / ADD COLUMN
// text, validation, row mapping, JSON and text forms need.

#include "store/engine/sql_value.h"

#include <QString>
#include <optional>

class ColumnDecl {
public:
  // The five value types. `name` is the SQL name (lower case with underscores).
  static ColumnDecl integer(QString name) { return ColumnDecl(std::move(name), SqlType::Integer); }
  static ColumnDecl real(QString name) { return ColumnDecl(std::move(name), SqlType::Real); }
  static ColumnDecl text(QString name) { return ColumnDecl(std::move(name), SqlType::Text); }
  static ColumnDecl boolean(QString name) { return ColumnDecl(std::move(name), SqlType::Boolean); }
  static ColumnDecl dateTime(QString name) { return ColumnDecl(std::move(name), SqlType::DateTime); }

  // Builders (chain on the temporary).
  ColumnDecl& nullable() {
    nullable_ = true;
    return *this;
  }
  // "PRIMARY KEY AUTOINCREMENT"; the database assigns the value.
  ColumnDecl& autoIncrement() {
    autoIncrement_ = true;
    return *this;
  }
  // A literal default: 1/0 for a boolean, 'text' quoted, a number as written
  // (a real always with a decimal point).
  ColumnDecl& defaultValue(const SqlValue& literal);
  // A default that is an SQL expression; written in parentheses.
  ColumnDecl& defaultExpression(const QString& sql);
  // The current date and time in whole seconds since the epoch.
  ColumnDecl& defaultNow();
  // The start of the current UTC day in whole seconds since the epoch.
  ColumnDecl& defaultToday();
  // Text after the type's nullability/default: "UNIQUE", "REFERENCES roles (id) ON DELETE CASCADE".
  ColumnDecl& constraint(QString text) {
    constraint_ = std::move(text);
    return *this;
  }
  // Full replacement of nullability, default and constraint text, written after the type.
  ColumnDecl& ownDefinition(QString text) {
    ownDefinition_ = std::move(text);
    return *this;
  }
  // Text length limits in UTF-16 code units, tested before every write.
  ColumnDecl& length(int min, int max) {
    minLength_ = min;
    maxLength_ = max;
    return *this;
  }
  // Field name and JSON key when it differs from the camel case of the SQL name.
  ColumnDecl& field(QString name) {
    field_ = std::move(name);
    return *this;
  }
  // Secret values (password hashes, tokens) are redacted in text forms.
  ColumnDecl& secret() {
    secret_ = true;
    return *this;
  }

  const QString& name() const { return name_; }
  const QString& fieldName() const { return field_; }
  SqlType type() const { return type_; }
  bool isNullable() const { return nullable_; }
  bool isAutoIncrement() const { return autoIncrement_; }
  bool hasDefault() const { return !default_.isEmpty(); }
  // The default as written after " DEFAULT " (literal or parenthesised expression).
  const QString& defaultSql() const { return default_; }
  const std::optional<QString>& ownDefinitionText() const { return ownDefinition_; }
  bool hasLength() const { return minLength_.has_value(); }
  int minLength() const { return minLength_.value_or(0); }
  int maxLength() const { return maxLength_.value_or(0); }
  bool isSecret() const { return secret_; }
  // SQL type in the file: INTEGER, REAL or TEXT.
  QString sqlTypeName() const;
  // Full constraint text: the given text, "PRIMARY KEY AUTOINCREMENT", and a
  // boolean's CHECK ("x" IN (0, 1)), joined by blanks.
  QString constraintText() const;
  // "\"name\" TYPE NOT NULL DEFAULT … constraint" as it stands in the file.
  QString definitionSql() const;

  static QString camelCase(const QString& sqlName);
  static QString quote(const QString& identifier);     // "name" with inner quotes doubled
  static QString literalSql(const SqlValue& literal);  // SQL literal text

private:
  ColumnDecl(QString name, SqlType type);

  QString name_;
  QString field_;
  SqlType type_;
  bool nullable_ = false;
  bool autoIncrement_ = false;
  bool secret_ = false;
  QString default_;
  QString constraint_;
  std::optional<QString> ownDefinition_;
  std::optional<int> minLength_;
  std::optional<int> maxLength_;
};
