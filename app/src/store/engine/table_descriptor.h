#pragma once
// Description of one table: name, columns in declaration order and primary
// key. CREATE TABLE / ADD COLUMN text, validation and the select lists of
// joined queries come from here, so SQL only ever names declared identifiers.

#include "store/engine/column_decl.h"
#include "store/engine/column_map.h"
#include "store/engine/db_errors.h"

#include <QStringList>
#include <vector>

class TableDescriptor {
public:
  // `primaryKey`: SQL names of the key columns in key order; when empty, the
  // auto-increment column (if any) is the key.
  TableDescriptor(QString name, std::vector<ColumnDecl> columns, QStringList primaryKey = {});

  const QString& actualTableName() const { return name_; }
  // The alias when made by createAlias, else the SQL name.
  const QString& aliasedName() const { return alias_.isEmpty() ? name_ : alias_; }
  const std::vector<ColumnDecl>& columns() const { return columns_; }
  const ColumnDecl& columnAt(int i) const { return columns_[size_t(i)]; }
  // The declaration of a column by SQL name; a missing name is a programming
  // error and throws std::logic_error.
  const ColumnDecl& column(const QString& sqlName) const;
  int indexOf(const QString& sqlName) const;
  // Key columns in key order.
  const std::vector<int>& primaryKey() const { return primaryKey_; }
  QStringList primaryKeyNames() const;
  bool hasAutoIncrement() const;
  // Required on insert: not nullable, no default, not filled in by the
  // database (auto-increment key, or the table's single integer key).
  bool isRequiredOnInsert(int columnIndex) const;

  // "CREATE TABLE IF NOT EXISTS \"roles\" (…);"
  QString createTableSql() const;
  // "ALTER TABLE \"roles\" ADD COLUMN <definition>;"
  QString addColumnSql(const ColumnDecl& column) const;
  QString addColumnSql(const QString& sqlName) const { return addColumnSql(column(sqlName)); }

  // A description of the same table under another name ("excluded" for upserts).
  TableDescriptor createAlias(const QString& alias) const;
  // "\"<aliasedName>\".\"col\"".
  QString qualified(const ColumnDecl& column) const;
  // For joined selects: "\"p\".\"id\" AS \"p.id\", …" for every column, `p`
  // being the prefix; FROM the table AS "p". Map rows with Row::fromRow(row, p).
  QString selectList(const QString& prefix) const;
  // "\"roles\" AS \"p\"".
  QString fromAs(const QString& prefix) const;

  // Validation of a column map before a write (messages as the record kit fixes them).
  ValidationReport validateIntegrity(const ColumnMap& columns, bool isInserting) const;

  friend bool operator==(const TableDescriptor& a, const TableDescriptor& b) {
    return a.name_ == b.name_ && a.aliasedName() == b.aliasedName();
  }

private:
  QString name_;
  QString alias_;
  std::vector<ColumnDecl> columns_;
  std::vector<int> primaryKey_;
};

size_t qHash(const TableDescriptor& t, size_t seed = 0);

namespace db_messages {
inline const char* const kNotNullable =
    "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.";
inline const char* const kRequired = "This value was required, but isn't present";
}  // namespace db_messages
