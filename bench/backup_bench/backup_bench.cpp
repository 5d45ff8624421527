// Full backup of a large register: 100,000 invoices with 300,000 items and
// 150,000 payments. Reports rows per second for the export (read, JSON, file)
// and for the restore (parse, replace, checks).

#include "store/engine/app_database.h"
#include "data/schema/app_database_migrations.h"
#include "services/backup/backup_service.h"

#include <benchmark/benchmark.h>

#include "support/drive_task.h"
#include "support/smoke.h"
#include "support/qt_bench_main.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <exception>
#include <nlohmann/json.hpp>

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

}  // namespace

TALLORA_QT_BENCHMARK_MAIN()
