// Full backup of a large register: 100,000 invoices with 300,000 items and
// 150,000 payments. Reports rows per second for the export (read, JSON, file;
// streamed a table at a time, and as the whole document it was before) and
// for the restore (parse, replace, checks), with the restore's floor in raw
// SQLite.

#include "store/engine/app_database.h"
#include "data/schema/app_database_migrations.h"
#include "services/backup/backup_service.h"
#include "base/io/file_bytes.h"
#include "data/backup/backup_repository.h"

#include <benchmark/benchmark.h>

#include "support/drive_task.h"
#include "support/smoke.h"
#include "support/qt_bench_main.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <exception>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <stdexcept>

namespace {

const int kInvoices = bench_support::sized(100000, 30);
const int kItems = bench_support::sized(300000, 90);
const int kPayments = bench_support::sized(150000, 45);

using bench_support::drive;

struct Fixture {
  QTemporaryDir dir;
  std::unique_ptr<AppDatabase> db;
  qint64 rows = 0;

  Fixture() {
    db = std::make_unique<AppDatabase>(dir.path(), AppDatabaseMigrations::migrationStrategy(QStringLiteral("482913")));
    rows = drive(db->transaction([](AppDatabase& d) {
      d.customStatement(QStringLiteral(
          "INSERT INTO products (id, name, price, stock) VALUES (1, 'Pan', 1500, 100), (2, 'Café', 900.5, 50);"
          "INSERT INTO payment_methods (id, name) VALUES (1, 'Efectivo'), (2, 'Tarjeta');"
          "INSERT INTO fiscal_closures (id, start_date_time, opening_amount, total_cash, total_card, status) "
          "VALUES (1, 1767225600, 20000, 0, 0, 'closed');"));
      d.customStatement(
          QStringLiteral(
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
              "INSERT INTO invoices (id, customer_id, fiscal_close_id, user_id, date, subtotal, tax, total, is_synced) "
              "SELECT i, 1, 1, 1, 1767225600 + i, 2655.31, 345.19, 3000.5, i % 2 FROM n;")
              .arg(kInvoices));
      d.customStatement(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                       "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, price, total) "
                                       "SELECT i, (i - 1) / 3 + 1, 1 + i % 2, 1, 1000.5, 1000.5 FROM n;")
                            .arg(kItems));
      d.customStatement(
          QStringLiteral(
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
              "INSERT INTO payments (id, invoice_id, method_id, amount, received_amount, change_given, date, note) "
              "SELECT i, (i - 1) * 2 / 3 + 1, 1 + i % 2, 1500.25, 2000, 499.75, 1767225600 + i, 'Pago ñ' FROM n;")
              .arg(kPayments));
      qint64 total = 0;
      for (const char* t :
           {"invoices", "invoice_items", "payments", "users", "roles", "permissions", "role_permissions", "user_roles",
            "customers", "products", "payment_methods", "fiscal_closures", "general_settings_table"})
        total +=
            d.customSelect(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(t)).front().at(0).toInteger();
      return total;
    }));
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_Export(benchmark::State& state) {
  Fixture& f = fixture();
  BackupService backup(*f.db);
  for (auto _ : state) {
    const QString path = drive(backup.exportToFolder(f.dir.path()));
    benchmark::DoNotOptimize(path);
  }
  state.counters["rows/s"] = benchmark::Counter(double(f.rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(bench_support::sized(3, 1))->UseRealTime();

void BM_Restore(benchmark::State& state) {
  Fixture& f = fixture();
  BackupService backup(*f.db);
  const QString path = drive(backup.exportToFolder(f.dir.path()));
  for (auto _ : state) drive(backup.restoreFromImport(path));
  state.counters["rows/s"] = benchmark::Counter(double(f.rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(bench_support::sized(3, 1))->UseRealTime();

// The export as it was before it was streamed: the whole document built in
// memory, turned into text, then written.
void BM_ExportWholeDocument(benchmark::State& state) {
  Fixture& f = fixture();
  BackupService backup(*f.db);
  const QString path = f.dir.filePath(QStringLiteral("whole.json"));
  for (auto _ : state) {
    const auto document = drive(backup.buildBackupJson());
    writeFileBytes(path, BackupRepository::backupText(document));
  }
  state.counters["rows/s"] = benchmark::Counter(double(f.rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExportWholeDocument)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The floor of the restore: the same rows replaced in raw SQLite, copied
// table to table from an attached copy (no file to read, no values to bind)
// in one transaction with references off, on the same connection, indexes and
// journal.
void BM_RestoreRawFloor(benchmark::State& state) {
  Fixture& f = fixture();
  const QString copy = f.dir.filePath(QStringLiteral("floor.sqlite"));
  QFile::remove(copy);
  drive(f.db->run([copy](AppDatabase& d) {
    d.customStatement(QStringLiteral("VACUUM INTO '%1'").arg(copy));
    return 0;
  }));
  for (auto _ : state) {
    drive(f.db->run([copy](AppDatabase& d) {
      sqlite3* h = d.connectionHandle();
      auto exec = [h](const QString& sql) {
        if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
          throw std::runtime_error(sqlite3_errmsg(h));
      };
      exec(QStringLiteral("ATTACH '%1' AS src").arg(copy));
      exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
      exec(QStringLiteral("BEGIN IMMEDIATE"));
      for (const char* t :
           {"invoices", "invoice_items", "payments", "users", "roles", "permissions", "role_permissions", "user_roles",
            "customers", "products", "payment_methods", "fiscal_closures", "general_settings_table"}) {
        const QString table = QString::fromLatin1(t);
        exec(QStringLiteral("DELETE FROM main.%1").arg(table));
        exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM src.%1").arg(table));
      }
      exec(QStringLiteral("COMMIT"));
      exec(QStringLiteral("PRAGMA foreign_keys = ON"));
      exec(QStringLiteral("DETACH src"));
      return 0;
    }));
  }
  state.counters["rows/s"] = benchmark::Counter(double(f.rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RestoreRawFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

TALLORA_QT_BENCHMARK_MAIN()
