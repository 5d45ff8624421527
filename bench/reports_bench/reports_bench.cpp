// The report queries over a busy shop's history: 100,000 invoices (one in 20
// voided) over a year, 300,000 items over 400 products, 200,000 stock
// movements. Each query runs as a unit of work on the database worker, as the
// reports centre runs it; the kardex pass reads the movements of one month.
// Aim: each under 250 ms.

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/stock_movements_dao.h"
#include "infrastructure/database/schema/creation_sequence.h"
#include "infrastructure/domain/repositories/reports_repository.h"

#include <benchmark/benchmark.h>

#include "support/drive_task.h"
#include "support/qt_bench_main.h"

#include <QTemporaryDir>
#include <memory>

namespace {

using bench_support::drive;

const QDateTime kYearStart(QDate(2025, 1, 1), QTime(0, 0));
const QDateTime kMonthStart(QDate(2025, 6, 1), QTime(0, 0));
const QDateTime kMonthEnd(QDate(2025, 6, 30), QTime(23, 59, 59));
const QDateTime kYearEnd(QDate(2025, 12, 31), QTime(23, 59, 59));

struct Shop {
  QTemporaryDir dir;
  std::unique_ptr<AppDatabase> db;

  Shop() {
    db = std::make_unique<AppDatabase>(dir.path(), schemaMigrationStrategy(QStringLiteral("482913")));
    const qint64 start = kYearStart.toSecsSinceEpoch();
    // The history needs no closings or users behind it; SQLite ignores the
    // pragma inside a transaction, so it is switched around it.
    drive(db->run([](AppDatabase& d) {
      d.customStatement(QStringLiteral("PRAGMA foreign_keys = OFF"));
      return 0;
    }));
    drive(db->transaction([start](AppDatabase& d) {
      const QString fill[] = {
          "DELETE FROM products",
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
          " INSERT INTO products (id, name, category_id, price, cost, stock) SELECT i, 'Producto ' || i,"
          " NULL, 100 + i, CASE WHEN i % 7 = 0 THEN NULL ELSE 50 + i END, i % 40 FROM n",
          QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
                         " INSERT INTO invoices (id, customer_id, fiscal_close_id, user_id, date, subtotal, total, status)"
                         " SELECT i, 1, 1, 1, %1 + (i * 315) %% 31536000, 300, 300,"
                         " CASE WHEN i %% 20 = 0 THEN 'voided' ELSE 'active' END FROM n")
              .arg(start)
              .replace(QStringLiteral("%%"), QStringLiteral("%")),
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000)"
          " INSERT INTO invoice_items (invoice_id, product_id, quantity, price, total)"
          " SELECT (i - 1) / 3 + 1, (i * 37) % 400 + 1, 1 + i % 3, 100, 100 * (1 + i % 3) FROM n",
          "INSERT INTO payment_methods (id, name) VALUES (101, 'Efectivo'), (102, 'Tarjeta')",
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)"
          " INSERT INTO payments (invoice_id, method_id, amount, date) SELECT i, 101 + i % 2, 300, 0 FROM n",
          QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000)"
                         " INSERT INTO stock_movements (product_id, type, quantity, previous_stock, new_stock,"
                         " reference_invoice_id, created_at) SELECT (i * 13) %% 400 + 1, 'sale', 1, 10, 9, i / 2 + 1,"
                         " %1 + (i * 157) %% 31536000 FROM n")
              .arg(start)
              .replace(QStringLiteral("%%"), QStringLiteral("%")),
      };
      for (const QString& sql : fill) d.customStatement(sql);
      return 0;
    }));
    drive(db->run([](AppDatabase& d) {
      d.customStatement(QStringLiteral("PRAGMA foreign_keys = ON"));
      return 0;
    }));
  }
};

Shop& shop() {
  static Shop s;
  return s;
}

template <class F>
void runQuery(benchmark::State& state, F query) {
  AppDatabase& db = *shop().db;
  for (auto _ : state) {
    auto result = drive(db.run([query](AppDatabase& d) { return query(ReportsRepository(d)); }));
    benchmark::DoNotOptimize(result);
  }
}

void BM_TopSellingProducts(benchmark::State& state) {
  runQuery(state, [](ReportsRepository r) { return r.getTopSellingProducts(kYearStart, kYearEnd).size(); });
}
void BM_ProfitReport(benchmark::State& state) {
  runQuery(state, [](ReportsRepository r) { return r.getProfitReport(kYearStart, kYearEnd).size(); });
}
void BM_ProductSalesDetail(benchmark::State& state) {
  runQuery(state, [](ReportsRepository r) { return r.getProductSalesDetail({1, 2, 3}, kYearStart, kYearEnd).size(); });
}
void BM_CurrentStockReport(benchmark::State& state) {
  runQuery(state, [](ReportsRepository r) { return r.getCurrentStockReport(false, 5).size(); });
}
void BM_CustomReportStats(benchmark::State& state) {
  runQuery(state, [](ReportsRepository r) { return r.getCustomReportData(kYearStart, kYearEnd).invoiceCount; });
}
void BM_KardexMonth(benchmark::State& state) {
  AppDatabase& db = *shop().db;
  for (auto _ : state) {
    auto result = drive(db.run([](AppDatabase& d) {
      StockMovementFilter f;
      f.from = kMonthStart;
      f.to = kMonthEnd;
      return d.member<StockMovementsDao>().getMovements(f).size();
    }));
    benchmark::DoNotOptimize(result);
  }
}

BENCHMARK(BM_TopSellingProducts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProfitReport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProductSalesDetail)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurrentStockReport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CustomReportStats)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KardexMonth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TALLORA_QT_BENCHMARK_MAIN()
