/*
 * Keeps one folder and one password for the life of the fixture, so closing and reopening reach
 * the same file with the same creation strategy.
 */
#include "schema_fixture.h"

#include "data/schema/creation_sequence.h"

#include <QDir>
#include <QRandomGenerator>

SchemaDb::SchemaDb() : password_(makePassword()) { reopen(); }

SchemaDb::~SchemaDb() = default;

QString SchemaDb::filePath() const { return QDir(dir_.path()).filePath(QString::fromLatin1(AppDatabase::kFileName)); }

// The unit does nothing; running it is what makes the database open.
void SchemaDb::open() {
  run([](AppDatabase&) { return 0; });
}

void SchemaDb::close() { db_.reset(); }

void SchemaDb::reopen() { db_ = std::make_unique<AppDatabase>(dir_.path(), schemaMigrationStrategy(password_)); }

qint64 SchemaDb::count(const QString& table) {
  return run([table](AppDatabase& d) {
    return d.customSelect(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).front().at(0).toInteger();
  });
}

// The upper bound is exclusive, so the range is 100000 to 999999.
QString SchemaDb::makePassword() { return QString::number(QRandomGenerator::global()->bounded(100000, 1000000)); }
