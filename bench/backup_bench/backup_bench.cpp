// Full backup of a large register: a year of 100,000 invoices with 300,000
// items and 150,000 payments over 2,000 products, 500 customers and 365
// closings, every amount, date and reference varying as a shop's do. Reports
// rows per second for the export (read, JSON, file; streamed a table at a
// time, and as the whole document it was before) and for the restore (parse,
// replace, checks), with the restore's floor in raw SQLite.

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
#include <chrono>
#include <exception>
#include <functional>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <stdexcept>

namespace {

const int kInvoices = bench_support::sized(100000, 30);
const int kItems = bench_support::sized(300000, 90);
const int kPayments = bench_support::sized(150000, 45);
const int kProducts = bench_support::sized(2000, 20);
const int kCustomers = bench_support::sized(500, 5);
const int kClosings = bench_support::sized(365, 3);

using bench_support::drive;

struct Fixture {
  QTemporaryDir dir;
  std::unique_ptr<AppDatabase> db;
  qint64 rows = 0;

  Fixture() {
    db = std::make_unique<AppDatabase>(dir.path(), AppDatabaseMigrations::migrationStrategy(QStringLiteral("482913")));
    rows = drive(db->transaction([](AppDatabase& d) {
      // Customer 1 is the seeded walk-in customer; the others follow it.
      const QString numbers =
          QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
      d.customStatement(numbers.arg(kProducts) +
                        QStringLiteral("INSERT INTO products (id, name, barcode, price, cost, stock) "
                                       "SELECT i, printf('Producto %d de la casa', i), printf('744%010d', i * 7919), "
                                       "100 + i * 7919 % 9000, 60 + i * 104729 % 5000, i % 300 FROM n;"));
      d.customStatement(numbers.arg(kCustomers) +
                        QStringLiteral("INSERT OR IGNORE INTO customers (id, name, phone, customer_type, created_at) "
                                       "SELECT i + 1, printf('Cliente %d Pérez', i), printf('8%07d', i * 7919), "
                                       "'regular', 1767225600 + i * 600 FROM n;"));
      d.customStatement(
          QStringLiteral("INSERT INTO payment_methods (id, name) VALUES (1, 'Efectivo'), (2, 'Tarjeta');"));
      d.customStatement(
          numbers.arg(kClosings) +
          QStringLiteral("INSERT INTO fiscal_closures (id, start_date_time, opening_amount, total_cash, "
                         "total_card, status) SELECT i, 1767225600 + (i - 1) * 86400, 20000 + i * 37 % 500, "
                         "150000 + i * 7919 % 90000 + 0.25, 80000 + i * 104729 % 60000 + 0.5, 'closed' FROM n;"));
      // A year of invoices, one in four on a named customer; totals from
      // 1,000.00 to 90,999.99 with their 13 % tax.
      d.customStatement(
          numbers.arg(kInvoices) +
          QStringLiteral("INSERT INTO invoices (id, customer_id, fiscal_close_id, user_id, date, subtotal, tax, total, "
                         "is_synced) SELECT i, CASE WHEN i % 4 = 0 THEN 2 + i * 31 % %1 ELSE 1 END, "
                         "1 + (i - 1) * %2 / %3, 1, 1767225600 + (i - 1) * (%2 * 86400 / %3), "
                         "round((1000 + i * 7919 % 90000 + i % 100 / 100.0) / 1.13, 2), "
                         "round((1000 + i * 7919 % 90000 + i % 100 / 100.0) - "
                         "round((1000 + i * 7919 % 90000 + i % 100 / 100.0) / 1.13, 2), 2), "
                         "1000 + i * 7919 % 90000 + i % 100 / 100.0, i % 2 FROM n;")
              .arg(kCustomers)
              .arg(kClosings)
              .arg(kInvoices));
      d.customStatement(
          numbers.arg(kItems) +
          QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, quantity, price, total) "
                         "SELECT i, (i - 1) / 3 + 1, 1 + i * 2654435761 % %1, 1 + i % 5, "
                         "100 + i * 7919 % 9000 + 0.5, (1 + i % 5) * (100 + i * 7919 % 9000 + 0.5) FROM n;")
              .arg(kProducts));
      d.customStatement(
          numbers.arg(kPayments) +
          QStringLiteral(
              "INSERT INTO payments (id, invoice_id, method_id, amount, received_amount, change_given, date, "
              "note) SELECT i, (i - 1) * 2 / 3 + 1, 1 + i % 2, 500 + i * 7919 % 60000 + 0.25, "
              "1000 + i * 7919 % 60000, 499.75, 1767225600 + i * 210, "
              "CASE WHEN i % 5 = 0 THEN printf('Pago ñ %d', i) END FROM n;"));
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
// table to table from an attached copy in one transaction with references
// off, on the same connection, indexes and journal, with the page cache the
// restore raises for itself, then the references checked as the restore
// checks them. It leaves out what a file makes the restore do: reading and
// parsing the JSON, checking each value and binding it, row by row.
QString floorSource(Fixture& f) {
  const QString copy = f.dir.filePath(QStringLiteral("floor.sqlite"));
  QFile::remove(copy);
  drive(f.db->run([copy](AppDatabase& d) {
    d.customStatement(QStringLiteral("VACUUM INTO '%1'").arg(copy));
    return 0;
  }));
  return copy;
}

void restoreRawFloor(Fixture& f, const QString& copy) {
  drive(f.db->run([copy](AppDatabase& d) {
    sqlite3* h = d.connectionHandle();
    auto exec = [h](const QString& sql) {
      if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(h));
    };
    const qint64 cacheSize = d.customSelect(QStringLiteral("PRAGMA cache_size")).front().at(0).toInteger();
    exec(QStringLiteral("ATTACH '%1' AS src").arg(copy));
    exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    exec(QStringLiteral("PRAGMA main.cache_size = -262144"));
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    for (const char* t :
         {"invoices", "invoice_items", "payments", "users", "roles", "permissions", "role_permissions", "user_roles",
          "customers", "products", "payment_methods", "fiscal_closures", "general_settings_table"}) {
      const QString table = QString::fromLatin1(t);
      exec(QStringLiteral("DELETE FROM main.%1").arg(table));
      exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM src.%1").arg(table));
    }
    if (!d.customSelect(QStringLiteral("PRAGMA main.foreign_key_check")).empty())
      throw std::runtime_error("broken references");
    exec(QStringLiteral("COMMIT"));
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    exec(QStringLiteral("PRAGMA main.cache_size = %1").arg(cacheSize));
    exec(QStringLiteral("DETACH src"));
    return 0;
  }));
}

void BM_RestoreRawFloor(benchmark::State& state) {
  Fixture& f = fixture();
  const QString copy = floorSource(f);
  for (auto _ : state) restoreRawFloor(f, copy);
  state.counters["rows/s"] = benchmark::Counter(double(f.rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RestoreRawFloor)->Unit(benchmark::kMillisecond)->Iterations(bench_support::sized(3, 1))->UseRealTime();

double seconds(const std::function<void()>& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The restore and its floor in each iteration, in turn first, five times:
// restore_vs_floor is the restore's speed over the floor's (read the median).
void BM_RestoreVsFloor(benchmark::State& state) {
  Fixture& f = fixture();
  BackupService backup(*f.db);
  const QString path = drive(backup.exportToFolder(f.dir.path()));
  const QString copy = floorSource(f);
  double restore = 0, floor = 0;
  bool floorFirst = false;
  for (auto _ : state) {
    if (floorFirst) floor += seconds([&] { restoreRawFloor(f, copy); });
    restore += seconds([&] { drive(backup.restoreFromImport(path)); });
    if (!floorFirst) floor += seconds([&] { restoreRawFloor(f, copy); });
    floorFirst = !floorFirst;
  }
  const double rows = double(f.rows) * double(state.iterations());
  state.counters["restore_rows_per_s"] = rows / restore;
  state.counters["floor_rows_per_s"] = rows / floor;
  state.counters["restore_vs_floor"] = floor / restore;
}
BENCHMARK(BM_RestoreVsFloor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_support::sized(2, 1))
    ->UseRealTime()
    ->Repetitions(bench_support::repetitions())
    ->DisplayAggregatesOnly();

}  // namespace

TALLORA_QT_BENCHMARK_MAIN()
