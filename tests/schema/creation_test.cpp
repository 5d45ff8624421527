// The creation sequence as a whole: what a new file holds, and that a failure
// leaves the file to be created again at the next opening.

#include "data/schema/creation_sequence.h"
#include "schema_fixture.h"
#include "store/engine/app_database.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QFile>

namespace {

void execRaw(const QString& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

qint64 userVersion(SchemaDb& s) {
  return s.run(
      [](AppDatabase& d) { return d.customSelect(QStringLiteral("PRAGMA user_version")).front().at(0).toInteger(); });
}

TEST(CreationTest, OnlyTheHashOfTheInitialPasswordReachesTheFile) {
  SchemaDb s;
  s.open();
  const QString hash = s.run([](AppDatabase& d) {
    return d.customSelect(QStringLiteral("SELECT password_hash FROM users WHERE username = 'admin'"))
        .front()
        .at(0)
        .toText();
  });
  s.close();
  QFile file(s.filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray bytes = file.readAll();
  // The hash's own characters may by chance contain the digits; only look elsewhere.
  bytes.replace(hash.toLatin1(), QByteArray());
  EXPECT_FALSE(bytes.contains(s.password().toLatin1()));
  EXPECT_FALSE(
      bytes.contains(QByteArray(reinterpret_cast<const char*>(s.password().utf16()), s.password().size() * 2)));
}

TEST(CreationTest, AFailedSeedLeavesTheFileToBeCreatedAgain) {
  SchemaDb s;
  // A customers table that refuses the default customer, made before the first opening.
  execRaw(s.filePath(),
          "CREATE TABLE customers (id INTEGER NOT NULL, name TEXT NOT NULL CHECK (name <> 'Consumidor final'), "
          "identification TEXT, phone TEXT, email TEXT, address TEXT, customer_type TEXT NOT NULL, "
          "created_at INTEGER NOT NULL, PRIMARY KEY (id));");
  testing::internal::CaptureStdout();
  EXPECT_THROW(s.open(), DbError);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("⚠️ Error seed clientes: "), std::string::npos);

  // Nothing of the failed creation stayed: no version, no other table, no seed.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(s.filePath().toUtf8().constData(), &raw), SQLITE_OK);
  auto scalar = [raw](const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw, sql, -1, &stmt, nullptr);
    const qint64 v = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return v;
  };
  EXPECT_EQ(scalar("PRAGMA user_version"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 1);
  sqlite3_close(raw);

  // Once the cause is gone, the next opening creates the file in full.
  execRaw(s.filePath(), "DROP TABLE customers;");
  EXPECT_EQ(userVersion(s), 74);
  EXPECT_EQ(s.count(QStringLiteral("customers")), 1);
  EXPECT_EQ(s.count(QStringLiteral("users")), 1);
  EXPECT_EQ(s.count(QStringLiteral("production_calibrations")), 1);
}

TEST(CreationTest, AnOpenedFileIsNotCreatedAgain) {
  SchemaDb s;
  s.open();
  s.run([](AppDatabase& d) {
    return d.customUpdate(QStringLiteral("DELETE FROM production_calibrations"), {},
                          {QStringLiteral("production_calibrations")}, WriteKind::Delete);
  });
  s.close();
  s.reopen();
  EXPECT_EQ(userVersion(s), 74);
  EXPECT_EQ(s.count(QStringLiteral("production_calibrations")), 0);
}

}  // namespace
