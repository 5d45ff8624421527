// dbtool create <dir>   makes a new app_database.sqlite in <dir> at the current
//                       schema, with its seed data. The initial administrator
//                       password comes from the installation configuration
//                       ($TALLORA_CONFIG, else <dir>/install_config.json); when
//                       it has none, one is generated and written there.
// dbtool info <file>    prints the file's user version and its tables in
//                       creation order with their row counts. Read-only.

#include "core/config/install_config.h"
#include "infrastructure/database/app_database.h"
#include "infrastructure/database/schema/creation_sequence.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

void out(const QString& line) { std::fprintf(stdout, "%s\n", qUtf8Printable(line)); }
void err(const QString& line) { std::fprintf(stderr, "dbtool: %s\n", qUtf8Printable(line)); }

int usage() {
  std::fprintf(stderr, "usage: dbtool create <dir>\n       dbtool info <file>\n");
  return 2;
}

// Opening the database runs the creation; one empty unit is enough.
QCoro::Task<void> openOnce(AppDatabase* db, int* code) {
  try {
    co_await db->run([](AppDatabase&) { return 0; });
    *code = 0;
  } catch (const std::exception& e) {
    err(QStringLiteral("creation failed: ") + QString::fromUtf8(e.what()));
    *code = 1;
  }
  QCoreApplication::exit(*code);
}

int create(const QString& dirArg) {
  const QString dir = QDir(dirArg).absolutePath();
  const QString file = QDir(dir).filePath(QString::fromLatin1(AppDatabase::kFileName));
  if (QFileInfo::exists(file)) {
    err(file + QStringLiteral(" exists already"));
    return 1;
  }
  if (!QDir().mkpath(dir)) {
    err(QStringLiteral("cannot create ") + dir);
    return 1;
  }
  QString password;
  QString configPath;
  try {
    InstallConfig config = InstallConfig::loadFile(InstallConfig::locate(dir));
    configPath = config.path;
    password = config.ensureInitialAdminPassword();
  } catch (const std::exception& e) {
    err(QStringLiteral("installation configuration: ") + QString::fromUtf8(e.what()));
    return 1;
  }

  int code = 1;
  AppDatabase db(dir, schemaMigrationStrategy(password));
  std::optional<QCoro::Task<void>> task;
  // Started from the event loop, so that its exit() finds the loop running.
  QTimer::singleShot(0, [&]() { task.emplace(openOnce(&db, &code)); });
  QCoreApplication::exec();
  if (code == 0) {
    out(QStringLiteral("created ") + file + QStringLiteral(" (schema version %1)").arg(AppDatabase::kSchemaVersion));
    // The password itself is never printed.
    out(QStringLiteral("initial administrator password: see \"initialAdminPassword\" in ") + configPath);
  }
  return code;
}

int info(const QString& file) {
  if (!QFileInfo::exists(file)) {
    err(file + QStringLiteral(" does not exist"));
    return 1;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    err(QStringLiteral("cannot open ") + file + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_close(db);
    return 1;
  }
  auto scalar = [db](const QString& sql, qint64* value) {
    sqlite3_stmt* stmt = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
              sqlite3_step(stmt) == SQLITE_ROW;
    if (ok) *value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return ok;
  };

  int code = 0;
  qint64 version = 0;
  if (!scalar(QStringLiteral("PRAGMA user_version"), &version)) {
    err(QStringLiteral("not a database: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_close(db);
    return 1;
  }
  out(QStringLiteral("user version: %1").arg(version));

  QStringList tables;
  sqlite3_stmt* stmt = nullptr;
  // sqlite_master keeps the creation order in its row ids.
  sqlite3_prepare_v2(db,
                     "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                     "ORDER BY rowid",
                     -1, &stmt, nullptr);
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
    tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);

  out(QStringLiteral("tables: %1").arg(tables.size()));
  int i = 0;
  for (const QString& table : tables) {
    QString quoted = table;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    qint64 rows = 0;
    if (scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(quoted), &rows)) {
      out(QStringLiteral("%1 %2 %3").arg(++i, 2).arg(table, -28).arg(rows));
    } else {
      out(QStringLiteral("%1 %2 ?").arg(++i, 2).arg(table, -28));
      code = 1;
    }
  }
  sqlite3_close(db);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.size() != 2) return usage();
  if (args[0] == QLatin1String("create")) return create(args[1]);
  if (args[0] == QLatin1String("info")) return info(args[1]);
  return usage();
}
