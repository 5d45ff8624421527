// The schema of a new file, compared with the committed text of all 32 tables
// (golden_schema.sql, checked by hand against the table definitions).

#include "data/schema/all_schema_entities.h"
#include "store/engine/table_descriptor.h"
#include "schema_fixture.h"
#include "store/engine/app_database.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

namespace {

// Reads the golden file as one statement per line, so a statement must not be wrapped and a
// comment must begin with its dashes in the first column. A file that cannot be opened gives an
// empty list, which the size check in the test then reports.
QStringList goldenStatements() {
  QFile file(QStringLiteral(TALLORA_SCHEMA_GOLDEN));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList out;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    // Only the blank test trims. The line itself is kept as it stands, since it is later compared
    // with SQLite's text character by character.
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1String("--"))) continue;
    out << line;
  }
  return out;
}

struct StoredTable {
  QString name;
  QString sql;
};

// Rowid order in sqlite_master is the order of creation here, because nothing is dropped first.
// The escaped underscore is literal, so just SQLite's own tables, whose names begin with sqlite_,
// are left out.
std::vector<StoredTable> storedTables(SchemaDb& s) {
  return s.run([](AppDatabase& d) {
    std::vector<StoredTable> out;
    for (const QueryRow& row : d.customSelect(QStringLiteral(
             "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
             "ORDER BY rowid")))
      out.push_back({row.at(0).toText(), row.at(1).toText()});
    return out;
  });
}

TEST(GoldenSchemaTest, NewFileHoldsTheCommittedSchema) {
  const QStringList golden = goldenStatements();
  ASSERT_EQ(golden.size(), 32) << "golden_schema.sql missing or incomplete";
  SchemaDb s;
  const auto tables = storedTables(s);
  // This must stop the test on a mismatch, because the loop below uses the same index for both
  // lists.
  ASSERT_EQ(tables.size(), 32u);
  for (size_t i = 0; i < tables.size(); ++i) EXPECT_EQ(tables[i].sql, golden[int(i)]) << "table " << i + 1;
  EXPECT_EQ(s.run([](AppDatabase& d) {
    return d.customSelect(QStringLiteral("PRAGMA user_version")).front().at(0).toInteger();
  }),
            74);
}

TEST(GoldenSchemaTest, TablesAreCreatedInSchemaOrder) {
  SchemaDb s;
  const auto tables = storedTables(s);
  const auto& entities = allSchemaEntities();
  ASSERT_EQ(entities.size(), 32u);
  ASSERT_EQ(tables.size(), entities.size());
  for (size_t i = 0; i < entities.size(); ++i) {
    EXPECT_EQ(tables[i].name, entities[i]->actualTableName());
    // The lookup by name must give back the very same descriptor object, not an equal one.
    EXPECT_EQ(schemaTable(entities[i]->actualTableName()), entities[i]);
    // What the descriptor writes is what the file keeps (SQLite drops "IF NOT EXISTS" and the ";").
    QString created = entities[i]->createTableSql();
    created.replace(QStringLiteral("CREATE TABLE IF NOT EXISTS "), QStringLiteral("CREATE TABLE "));
    created.chop(1);
    EXPECT_EQ(created, tables[i].sql);
  }
  // A table that belongs to SQLite itself has no descriptor, so the lookup answers null.
  EXPECT_EQ(schemaTable(QStringLiteral("sqlite_sequence")), nullptr);
}

TEST(GoldenSchemaTest, CreatingAgainChangesNothing) {
  SchemaDb s;
  const auto before = storedTables(s);
  // Each statement carries IF NOT EXISTS, so a second run over existing tables must neither fail
  // nor alter the stored text.
  s.run([](AppDatabase& d) {
    Migrator m(d);
    for (const TableDescriptor* t : allSchemaEntities()) m.createTable(*t);
    return 0;
  });
  const auto after = storedTables(s);
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i].sql, after[i].sql);
}

}  // namespace
