// The process database as the application opens it: the documents folder from
// the path service, the first administrator's password from the installation
// configuration, nothing touched before the first unit of work.

#include "base/config/install_config.h"
#include "base/security/password_hasher.h"
#include "base/state/provider_container.h"
#include "data/access/user_dao.h"
#include "store/access/users_table.h"
#include "state/shell/app_database_provider.h"
#include "support/async_test.h"
#include "support/temp_dir.h"
#include "support/test_engine.h"
#include "store/engine/app_database.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <sqlite3.h>

using testing_support::PlatformTest;
using testing_support::runTask;

namespace {

// Opens the application database through its provider and checks what the first unit of work
// creates. Reading the provider only yields the object; running work on it opens the file, and a
// new file needs the administrator's password from install_config.json. That password is taken
// from the file when valid, generated and saved when missing, and stops the creation when
// malformed. Containers made within one test use the same platform folders, so a second one finds
// the file the first one left.
class AppDatabaseProviderTest : public PlatformTest {};

TEST_F(AppDatabaseProviderTest, OpensTheDocumentsFileWithTheConfiguredAdministratorPassword) {
  const QString configPath = platform.supportDir() + QStringLiteral("/install_config.json");
  {
    // The inner scope closes the file, which flushes the text to disk before the container reads
    // it.
    QFile file(configPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"initialAdminPassword": "482913"})");
  }
  ProviderContainer container;
  AppDatabase& db = container.read(appDatabaseProvider);
  EXPECT_EQ(&db, &container.read(appDatabaseProvider)) << "one instance per container";
  // Must come before the first run() below, which is what brings the file into being.
  EXPECT_FALSE(QFile::exists(platform.documentsDir() + QStringLiteral("/app_database.sqlite")));

  const auto admin = runTask(db.run([](AppDatabase& d) { return d.member<UserDao>().getUserByUsername("admin"); }));
  ASSERT_TRUE(admin.has_value());
  // The stored value is a hash, so it is verified against the password instead of compared as
  // text.
  EXPECT_TRUE(PasswordHasher::verify(QStringLiteral("482913"), admin->passwordHash));
  EXPECT_TRUE(QFile::exists(platform.documentsDir() + QStringLiteral("/app_database.sqlite")));
}

TEST_F(AppDatabaseProviderTest, AMissingPasswordIsGeneratedAndKeptInTheConfiguration) {
  ProviderContainer container;
  AppDatabase& db = container.read(appDatabaseProvider);
  const auto admin = runTask(db.run([](AppDatabase& d) { return d.member<UserDao>().getUserByUsername("admin"); }));
  ASSERT_TRUE(admin.has_value());
  // Loaded afresh from disk, so the test sees what was really saved and not a value held in
  // memory.
  const InstallConfig config = InstallConfig::load(platform.supportDir());
  ASSERT_TRUE(config.initialAdminPassword.has_value());
  EXPECT_EQ(config.initialAdminPassword->size(), 6);
  // The saved password must be the one that was hashed; otherwise the new administrator could not
  // log in with it.
  EXPECT_TRUE(PasswordHasher::verify(*config.initialAdminPassword, admin->passwordHash));
}

// " a " would otherwise be stored as the hash of "a": the creation stops with
// the config file and key named, and neither the database nor the config is written.
TEST_F(AppDatabaseProviderTest, AConfiguredPasswordThatIsNotSixDigitsStopsTheCreation) {
  const QString configPath = platform.supportDir() + QStringLiteral("/install_config.json");
  const QByteArray config = R"({"initialAdminPassword": " a "})";
  {
    QFile file(configPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(config);
  }
  ProviderContainer container;
  // Reading the provider does not fail even with a bad configuration; the error arrives with the
  // first unit of work.
  AppDatabase& db = container.read(appDatabaseProvider);
  try {
    runTask(db.run([](AppDatabase&) { return 0; }));
    // FAIL() records the failure and returns from the test, so the catch below handles only the
    // creation's own error.
    FAIL() << "the database was created";
  } catch (const InstallConfigError& e) {
    const QString message = QString::fromUtf8(e.what());
    EXPECT_TRUE(message.contains(configPath)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("\"initialAdminPassword\""))) << message.toStdString();
  }
  // The file is inspected with plain SQLite, because running work on the AppDatabase would attempt
  // the creation again. Read-only mode without the create flag also means that this check cannot
  // make the file itself.
  sqlite3* raw = nullptr;
  const QString dbFile = platform.documentsDir() + QStringLiteral("/app_database.sqlite");
  ASSERT_EQ(sqlite3_open_v2(dbFile.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // sqlite_master lists tables, indexes and triggers alike, so 0 means that no part of the schema
  // was left behind.
  EXPECT_EQ(sqlite3_column_int(st, 0), 0) << "tables were created";
  sqlite3_finalize(st);
  sqlite3_close(raw);
  QFile file(configPath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Compared byte for byte: the rejected password is neither replaced nor reformatted.
  EXPECT_EQ(file.readAll(), config);
}

TEST_F(AppDatabaseProviderTest, AnExistingFileOpensEvenWhenNoPasswordCanBeKept) {
  {
    // This container ends with its scope, before the second one opens the same file.
    ProviderContainer first;
    AppDatabase& db = first.read(appDatabaseProvider);
    runTask(db.run([](AppDatabase&) {}));
  }
  // A config path that can never be written: only a new file would need it.
  testing_support::ScopedEnv config("TALLORA_CONFIG", QStringLiteral("/dev/null/install_config.json"));
  ProviderContainer second;
  AppDatabase& db = second.read(appDatabaseProvider);
  // The administrator comes from the first creation; finding the row shows that the second
  // container opened the existing data.
  const auto admin = runTask(db.run([](AppDatabase& d) { return d.member<UserDao>().getUserByUsername("admin"); }));
  EXPECT_TRUE(admin.has_value());
}

}  // namespace
