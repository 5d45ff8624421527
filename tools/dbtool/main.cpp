// dbtool create <dir>   makes a new app_database.sqlite in <dir> at the current
//                       schema, with its seed data. The initial administrator
//                       password comes from the installation configuration
//                       ($TALLORA_CONFIG, else <dir>/install_config.json); when
//                       it has none, one is generated and written there.
// dbtool info <file>    prints the file's user version and its tables in
//                       creation order with their row counts. Read-only.
// dbtool check <file>   the schema check: the file's version, every table and
//                       column of the current schema, the indexes the opening
//                       makes, SQLite's integrity and reference checks. Prints
//                       "schema check: clean" (exit 0) or each problem (exit 1).
//                       Read-only.
// dbtool generate <dir> [--seed N] [--products N] [--invoices N]
//                       [--customers N] [--categories N] [--days N]
//                       [--cashiers N] [--employees N] [--last-day YYYY-MM-DD]
//                       creates <dir>/app_database.sqlite as `create` does and
//                       fills it with a big shop made up from the seed; the
//                       same options give the same shop (the last day defaults
//                       to today, so pass it to repeat a shop on another day).

#include "base/config/install_config.h"
#include "store/engine/app_database.h"
#include "data/schema/all_schema_entities.h"
#include "data/schema/creation_sequence.h"
#include "testsupport/seeds/big_shop_seed.h"
#include "store/engine/table_descriptor.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <exception>
#include <optional>

namespace {

// Makes, fills, lists and checks the SQLite database of the shop from the command line. main picks
// the command; generate is create with an extra function that runs once the database is open.
// Those two go through AppDatabase on the Qt event loop, while info and check use plain read-only
// SQLite connections, so they run no creation or migration. Results go to stdout and errors to
// stderr; the exit code is 0 for success, 1 for a failure or a found problem, and 2 for a wrong
// command line.
void out(const QString& line) { std::fprintf(stdout, "%s\n", qUtf8Printable(line)); }
void err(const QString& line) { std::fprintf(stderr, "dbtool: %s\n", qUtf8Printable(line)); }

int usage() {
  std::fprintf(stderr, "usage: dbtool create <dir>\n"
                       "       dbtool info <file>\n"
                       "       dbtool check <file>\n"
                       "       dbtool generate <dir> [--seed N] [--products N] [--invoices N] [--customers N]\n"
                       "                             [--categories N] [--days N] [--cashiers N] [--employees N]\n"
                       "                             [--last-day YYYY-MM-DD]\n");
  return 2;
}

// Opening the database runs the creation; one unit runs `work` after it.
QCoro::Task<void> openOnce(AppDatabase* db, int* code, std::function<void(AppDatabase&)> work) {
  // Exceptions are caught here because the exit below is what ends the event loop in create: both
  // the normal and the failing path have to reach it.
  try {
    co_await db->run([work](AppDatabase& d) {
      if (work) work(d);
      return 0;
    });
    *code = 0;
  } catch (const std::exception& e) {
    err(QStringLiteral("failed: ") + QString::fromUtf8(e.what()));
    *code = 1;
  }
  QCoreApplication::exit(*code);
}

// Blocks until the database is made: it runs the event loop itself and returns what openOnce left
// in code. An empty work gives a plain new database; generate passes one that fills it.
int create(const QString& dirArg, std::function<void(AppDatabase&)> work = {}) {
  const QString dir = QDir(dirArg).absolutePath();
  const QString file = QDir(dir).filePath(QString::fromLatin1(AppDatabase::kFileName));
  // Checked first, so that neither the directory nor the configuration is touched when the
  // database is already there.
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
    // The directory has to exist by now, as the configuration may be written into it. A failure
    // here comes before AppDatabase is built, so no database is begun without a password.
    InstallConfig config = InstallConfig::loadFile(InstallConfig::locate(dir));
    configPath = config.path;
    password = config.ensureInitialAdminPassword();
  } catch (const std::exception& e) {
    err(QStringLiteral("installation configuration: ") + QString::fromUtf8(e.what()));
    return 1;
  }

  int code = 1;
  AppDatabase db(dir, schemaMigrationStrategy(password));
  // Declared after db, so it is destroyed before the database it refers to. It is optional because
  // the task is only made inside the timer's callback.
  std::optional<QCoro::Task<void>> task;
  // Started from the event loop, so that its exit() finds the loop running.
  QTimer::singleShot(0, [&]() { task.emplace(openOnce(&db, &code, work)); });
  QCoreApplication::exec();
  if (code == 0) {
    out(QStringLiteral("created ") + file + QStringLiteral(" (schema version %1)").arg(AppDatabase::kSchemaVersion));
    // The password itself is never printed.
    out(QStringLiteral("initial administrator password: see \"initialAdminPassword\" in ") + configPath);
  }
  return code;
}

// Reads the words from left to right: a word starting with -- takes the next word as its value,
// and the one other word is the directory, wherever it stands. A repeated option keeps its last
// value.
int generate(const QStringList& args) {
  BigShopOptions options;
  QString dir;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (!a.startsWith(QLatin1String("--"))) {
      if (!dir.isEmpty()) return usage();
      dir = a;
      continue;
    }
    if (i + 1 >= args.size()) return usage();
    // The next word is taken whatever it looks like: in `--seed --days 5` the value of --seed is
    // `--days`, which is no number and ends in the bad value message.
    const QString value = args[++i];
    bool ok = true;
    if (a == QLatin1String("--last-day")) {
      options.lastDay = QDate::fromString(value, Qt::ISODate);
      ok = options.lastDay.isValid();
    } else if (a == QLatin1String("--seed")) {
      options.seed = value.toULongLong(&ok);
    } else {
      // The number is parsed before the name is matched, but an unknown name returns usage
      // whatever its value was. A negative count such as `--products -5` is stored and then
      // refused below, before options is used.
      const int n = value.toInt(&ok);
      ok = ok && n >= 0;
      if (a == QLatin1String("--products"))
        options.products = n;
      else if (a == QLatin1String("--invoices"))
        options.invoices = n;
      else if (a == QLatin1String("--customers"))
        options.customers = n;
      else if (a == QLatin1String("--categories"))
        options.categories = n;
      else if (a == QLatin1String("--days"))
        options.days = n;
      else if (a == QLatin1String("--cashiers"))
        options.cashiers = n;
      else if (a == QLatin1String("--employees"))
        options.employees = n;
      else
        return usage();
    }
    if (!ok) {
      err(QStringLiteral("bad value for ") + a + QStringLiteral(": ") + value);
      return 2;
    }
  }
  if (dir.isEmpty() || options.products < 1) return usage();
  QElapsedTimer clock;
  clock.start();
  BigShopCounts counts;
  // The lambda may hold references to these locals because create does not return until it has
  // run. If fillBigShop throws, openOnce turns that into code 1 and the counts are not printed.
  const int code =
      create(dir, [&options, &counts](AppDatabase& d) { counts = fillBigShop(d.connectionHandle(), options); });
  if (code == 0)
    out(QStringLiteral("generated in %1 ms: %2 products, %3 customers, %4 invoices, %5 items, %6 payments, "
                       "%7 credit payments, %8 stock movements, %9 closings, %10 payroll movements")
            .arg(clock.elapsed())
            .arg(counts.products)
            .arg(counts.customers)
            .arg(counts.invoices)
            .arg(counts.items)
            .arg(counts.payments)
            .arg(counts.creditPayments)
            .arg(counts.movements)
            .arg(counts.closings)
            .arg(counts.employeeMovements));
  return code;
}

sqlite3* openReadOnly(const QString& file) {
  if (!QFileInfo::exists(file)) {
    err(file + QStringLiteral(" does not exist"));
    return nullptr;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite normally hands out a handle even when opening fails. It holds the message, so it is
    // read before the close.
    err(QStringLiteral("cannot open ") + file + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_close(db);
    return nullptr;
  }
  // A running program's write holds the file for a moment: wait instead of failing.
  sqlite3_busy_timeout(db, 5000);
  return db;
}

// The first column of every row, as text.
QStringList column(sqlite3* db, const QString& sql, bool* ok = nullptr) {
  QStringList values;
  sqlite3_stmt* stmt = nullptr;
  const bool prepared = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK;
  int rc = SQLITE_DONE;
  while (prepared && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    values << (text ? QString::fromUtf8(text) : QString());
  }
  sqlite3_finalize(stmt);
  // Success means that the last step reported the end of the rows. After an error part way
  // through, values holds the rows read so far and ok is false.
  if (ok) *ok = prepared && rc == SQLITE_DONE;
  return values;
}

int check(const QString& file) {
  sqlite3* db = openReadOnly(file);
  if (!db) return 1;
  QStringList problems;
  bool ok = false;
  // Opening does not read the file's header, so a file that is no database shows itself only at
  // this first query.
  const QStringList version = column(db, QStringLiteral("PRAGMA user_version"), &ok);
  if (!ok) {
    err(QStringLiteral("not a database: ") + QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_close(db);
    return 1;
  }
  if (version.value(0).toInt() != AppDatabase::kSchemaVersion)
    problems << QStringLiteral("user version %1, expected %2").arg(version.value(0)).arg(AppDatabase::kSchemaVersion);

  QSet<QString> known;
  for (const TableDescriptor* table : allSchemaEntities()) {
    const QString name = table->actualTableName();
    known.insert(name);
    QString quoted = name;
    // The name goes into a string literal here, so single quotes are doubled: a'b becomes a''b.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    const QStringList names = column(db, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(quoted));
    if (names.isEmpty()) {
      problems << QStringLiteral("missing table ") + name;
      continue;
    }
    for (const ColumnDecl& c : table->columns())
      if (!names.contains(c.name())) problems << QStringLiteral("missing column ") + name + QLatin1Char('.') + c.name();
  }
  // The other direction: tables in the file that the schema lacks. The underscore is a LIKE
  // wildcard, so it is escaped to leave out only names that begin with sqlite_, such as
  // sqlite_sequence.
  for (const QString& table : column(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"
                                                        " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")))
    if (!known.contains(table)) problems << QStringLiteral("unknown table ") + table;
  const QStringList indexes = column(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
  for (const QString& index : AppDatabase::indexNames())
    if (!indexes.contains(index)) problems << QStringLiteral("missing index ") + index;

  const QStringList integrity = column(db, QStringLiteral("PRAGMA integrity_check"));
  if (integrity != QStringList{QStringLiteral("ok")})
    for (const QString& line : integrity) problems << QStringLiteral("integrity: ") + line;
  const QStringList broken = column(db, QStringLiteral("SELECT \"table\" || ' row ' || rowid || ' -> ' || parent"
                                                       " FROM pragma_foreign_key_check"));
  // 25 broken references give 20 lines and one with the total, so they add 21 to the problem count
  // at the end.
  for (int i = 0; i < broken.size() && i < 20; ++i) problems << QStringLiteral("broken reference: ") + broken[i];
  if (broken.size() > 20) problems << QStringLiteral("… %1 broken references in all").arg(broken.size());
  sqlite3_close(db);

  for (const QString& p : problems) out(p);
  out(problems.isEmpty() ? QStringLiteral("schema check: clean")
                         : QStringLiteral("schema check: %1 problem(s)").arg(problems.size()));
  return problems.isEmpty() ? 0 : 1;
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
  // Writes value only when a row came back, so a failed query leaves the caller's variable as it
  // was.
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
    // An identifier stands in double quotes, so those are doubled here: a"b becomes a""b.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    qint64 rows = 0;
    if (scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(quoted), &rows)) {
      // The number is right-aligned in 2 places and the name, through the negative width,
      // left-aligned in 28; longer names are not cut.
      out(QStringLiteral("%1 %2 %3").arg(++i, 2).arg(table, -28).arg(rows));
    } else {
      // A table that cannot be counted still gets its number and a line, and the loop goes on, so
      // the tables after it are listed too; only the exit code tells of the failure.
      out(QStringLiteral("%1 %2 ?").arg(++i, 2).arg(table, -28));
      code = 1;
    }
  }
  sqlite3_close(db);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // The application object must exist before arguments() is called and before create starts its
  // timer and event loop.
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  // generate takes a varying number of words, so it is matched before the check for exactly two;
  // `generate` alone falls through to usage.
  if (args.size() >= 2 && args[0] == QLatin1String("generate")) return generate(args.mid(1));
  if (args.size() != 2) return usage();
  if (args[0] == QLatin1String("create")) return create(args[1]);
  if (args[0] == QLatin1String("check")) return check(args[1]);
  if (args[0] == QLatin1String("info")) return info(args[1]);
  return usage();
}
