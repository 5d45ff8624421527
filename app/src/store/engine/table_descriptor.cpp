/*
 * Turns one table's column declarations into the SQL text that creates, extends and selects from
 * it, and checks column maps before a write. The constructor resolves key names to column
 * positions once; the CREATE text, the key names and the required check then work from those
 * positions. Nothing here runs SQL: the methods return strings, reports or copies and leave the
 * descriptor itself unchanged.
 */
#include "store/engine/table_descriptor.h"

#include <algorithm>
#include <stdexcept>

TableDescriptor::TableDescriptor(QString name, std::vector<ColumnDecl> columns, QStringList primaryKey)
    : name_(std::move(name)), columns_(std::move(columns)) {
  // Exactly 64 columns pass; a 65th makes construction throw.
  if (columns_.size() > 64) throw std::logic_error("tables are limited to 64 columns");
  // An unknown name is stored as -1 here and refused by the last loop of the constructor, before
  // the key can be used as an index.
  for (const QString& key : primaryKey) primaryKey_.push_back(indexOf(key));
  if (primaryKey_.empty())
    for (int i = 0; i < int(columns_.size()); ++i)
      if (columns_[size_t(i)].isAutoIncrement()) primaryKey_.push_back(i);
  for (int i : primaryKey_)
    if (i < 0) throw std::logic_error("primary key names an unknown column of " + name_.toStdString());
}

const ColumnDecl& TableDescriptor::column(const QString& sqlName) const {
  const int i = indexOf(sqlName);
  if (i < 0) throw std::logic_error("no column " + sqlName.toStdString() + " in " + name_.toStdString());
  return columns_[size_t(i)];
}

// The comparison is case-sensitive although SQLite ignores case in names: "ID" does not find a
// column declared as "id". A miss gives -1, which column() turns into an exception.
int TableDescriptor::indexOf(const QString& sqlName) const {
  for (int i = 0; i < int(columns_.size()); ++i)
    if (columns_[size_t(i)].name() == sqlName) return i;
  return -1;
}

QStringList TableDescriptor::primaryKeyNames() const {
  QStringList out;
  for (int i : primaryKey_) out << columns_[size_t(i)].name();
  return out;
}

bool TableDescriptor::hasAutoIncrement() const {
  for (const auto& c : columns_)
    if (c.isAutoIncrement()) return true;
  return false;
}

bool TableDescriptor::isRequiredOnInsert(int columnIndex) const {
  const ColumnDecl& c = columns_[size_t(columnIndex)];
  if (c.isNullable() || c.hasDefault() || c.isAutoIncrement()) return false;
  // A single INTEGER primary key is SQLite's row id: the database fills it in.
  if (primaryKey_.size() == 1 && primaryKey_.front() == columnIndex && c.type() == SqlType::Integer) return false;
  return true;
}

QString TableDescriptor::createTableSql() const {
  QStringList defs;
  for (const auto& c : columns_) defs << c.definitionSql();
  QString out = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + ColumnDecl::quote(name_) + QStringLiteral(" (") +
                defs.join(QStringLiteral(", "));
  // SQLite takes AUTOINCREMENT only within a column's own PRIMARY KEY and refuses a second primary
  // key, so the table-level clause is left out whenever such a column exists.
  if (!primaryKey_.empty() && !hasAutoIncrement()) {
    QStringList keys;
    for (int i : primaryKey_) keys << ColumnDecl::quote(columns_[size_t(i)].name());
    out += QStringLiteral(", PRIMARY KEY (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
  }
  return out + QStringLiteral(");");
}

// The column need not belong to this table; nothing checks it. SQLite accepts less here than in
// CREATE TABLE and refuses a primary key, for example.
QString TableDescriptor::addColumnSql(const ColumnDecl& column) const {
  return QStringLiteral("ALTER TABLE ") + ColumnDecl::quote(name_) + QStringLiteral(" ADD COLUMN ") +
         column.definitionSql() + QLatin1Char(';');
}

TableDescriptor TableDescriptor::createAlias(const QString& alias) const {
  // The copy has its own columns at new addresses, so validateIntegrity matches a map made from
  // the original by name. name_ stays, so createTableSql and fromAs still name the real table.
  TableDescriptor copy = *this;
  copy.alias_ = alias;
  return copy;
}

QString TableDescriptor::qualified(const ColumnDecl& column) const {
  return ColumnDecl::quote(aliasedName()) + QLatin1Char('.') + ColumnDecl::quote(column.name());
}

QString TableDescriptor::selectList(const QString& prefix) const {
  QStringList parts;
  const QString p = ColumnDecl::quote(prefix);
  // The dot sits inside one quoted result name, so two joined tables that both have "id" stay
  // distinct while their prefixes differ.
  for (const auto& c : columns_)
    parts << p + QLatin1Char('.') + ColumnDecl::quote(c.name()) + QStringLiteral(" AS ") +
                 ColumnDecl::quote(prefix + QLatin1Char('.') + c.name());
  return parts.join(QStringLiteral(", "));
}

QString TableDescriptor::fromAs(const QString& prefix) const {
  return ColumnDecl::quote(name_) + QStringLiteral(" AS ") + ColumnDecl::quote(prefix);
}

ValidationReport TableDescriptor::validateIntegrity(const ColumnMap& map, bool isInserting) const {
  ValidationReport report;
  const auto& entries = map.entries();
  // Maps made from this descriptor hold its columns in declaration order: walk
  // them alongside; any other map is matched by name.
  const bool own = std::all_of(entries.begin(), entries.end(), [this](const ColumnMap::Entry& e) {
    // Index and address must both agree, so a map made from a copy of this descriptor takes the
    // slower lookup by name.
    return e.index >= 0 && e.index < int(columns_.size()) && e.column == &columns_[size_t(e.index)];
  });
  // The cursor only moves forward, which relies on ascending indexes. With entries for columns 4
  // and 1 in that order, column 1 would be passed over and treated as absent.
  size_t cursor = 0;
  for (int i = 0; i < int(columns_.size()); ++i) {
    const ColumnDecl& c = columns_[size_t(i)];
    const SqlValue* v = nullptr;
    if (own) {
      while (cursor < entries.size() && entries[cursor].index < i) ++cursor;
      if (cursor < entries.size() && entries[cursor].index == i) v = &entries[cursor].value;
    } else {
      v = map.find(c.name());
    }
    if (v) {
      // Only the database can compute an expression, so its null and length checks are skipped.
      if (v->isExpression()) continue;
      if (v->isNull()) {
        if (!c.isNullable()) report.add(c.fieldName(), QString::fromUtf8(db_messages::kNotNullable));
      } else if (c.hasLength()) {
        // Both bounds are inclusive: with 1 to 20, lengths 1 and 20 pass while 0 and 21 are
        // reported.
        const qsizetype len = v->toText().size();
        if (len < c.minLength())
          report.add(c.fieldName(), QStringLiteral("Must at least be %1 characters long.").arg(c.minLength()));
        else if (len > c.maxLength())
          report.add(c.fieldName(), QStringLiteral("Must at most be %1 characters long.").arg(c.maxLength()));
      }
    } else if (isInserting && isRequiredOnInsert(i)) {
      report.add(c.fieldName(), QString::fromUtf8(db_messages::kRequired));
    }
  }
  return report;
}

size_t qHash(const TableDescriptor& t, size_t seed) {
  return qHash(t.aliasedName(), seed) ^ qHash(t.actualTableName(), seed);
}
