// The year reports over a generated shop (dbtool generate's data): a year of
// register days with 100,000 invoices over a catalogue of 10,000 or 100,000
// products, popular products selling more. Each query runs as a unit of work on
// the database worker, as the reports centre runs it. Aim: each under 250 ms
// at 10,000 products; the kardex's list with its print rows under 250 ms at
// 100,000.
//
//   reports_bench                                   both catalogues
//   reports_bench --benchmark_filter=/10000/      10,000 products only
//
// The argument of each benchmark is the catalogue's size. Filling a shop takes
// a while and is not timed; with TALLORA_BENCH_CACHE_DIR set, each filled shop
// is kept there and later runs start from a copy of it (delete the files after
// changing the generator).

#include "store/engine/app_database.h"
#include "data/inventory/stock_movements_dao.h"
#include "data/schema/creation_sequence.h"
#include "testsupport/seeds/big_shop_seed.h"
#include "data/reports/reports_repository.h"
#include "state/reports/report_table.h"

#include <benchmark/benchmark.h>

#include "support/drive_task.h"
#include "support/smoke.h"
#include "support/qt_bench_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <sqlite3.h>
#include <map>
#include <memory>
#include <vector>

namespace {

using bench_support::drive;

// The kardex list's page (KardexListModel::kPage, which lives with the screen).
constexpr qint64 kKardexPage = 100;

const QDate kLastDay(2026, 6, 30);
const QDateTime kYearStart(kLastDay.addDays(-365), QTime(0, 0));
const QDateTime kYearEnd(kLastDay, QTime(23, 59, 59));
const QDateTime kMonthStart(QDate(2026, 3, 1), QTime(0, 0));
const QDateTime kMonthEnd(QDate(2026, 3, 31), QTime(23, 59, 59));

struct Shop {
  QTemporaryDir dir;
  std::unique_ptr<AppDatabase> db;

  explicit Shop(int products) {
    BigShopOptions o;
    o.seed = 47;
    o.products = products;
    o.customers = bench_support::sized(2000, 10);
    o.invoices = bench_support::sized(100000, 60);
    o.days = 365;
    o.lastDay = kLastDay;
    const QString file = QDir(dir.path()).filePath(QString::fromLatin1(AppDatabase::kFileName));
    // A smoke run's tiny shops are never kept for a measurement to find.
    const QString cacheDir = bench_support::smoke() ? QString() : qEnvironmentVariable("TALLORA_BENCH_CACHE_DIR");
    const QString cached =
        cacheDir.isEmpty()
            ? QString()
            : QDir(cacheDir).filePath(QStringLiteral("reports-%1x%2.sqlite").arg(o.products).arg(o.invoices));
    const bool fromCache = !cached.isEmpty() && QFile::copy(cached, file);
    db = std::make_unique<AppDatabase>(dir.path(), schemaMigrationStrategy(QStringLiteral("482913")));
    if (fromCache) return;
    drive(db->run([o](AppDatabase& d) {
      fillBigShop(d.connectionHandle(), o);
      return 0;
    }));
    if (!cached.isEmpty() && QDir().mkpath(cacheDir)) {
      // The copy is of the main file alone: move the WAL's pages into it first.
      drive(db->run([](AppDatabase& d) {
        d.customSelect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        return 0;
      }));
      QFile::copy(file, cached + QStringLiteral(".part"));
      QFile::rename(cached + QStringLiteral(".part"), cached);
    }
  }
};

Shop& shop(int products) {
  static std::map<int, std::unique_ptr<Shop>> shops;
  auto& s = shops[products];
  if (!s) s = std::make_unique<Shop>(products);
  return *s;
}

// The process's CPU time: on a busy machine the wall time also counts the
// other programs' turns, so both are reported ("cpu_ms" per query).
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One unit run first and not timed (the statement's pages and the heap as a
// shop in use has them), then a fixed number of timed ones: the line's time is
// their mean, median_ms and cpu_ms their medians, so neither a cold first run
// nor one preemption on a busy machine decides the figure.
template <class Unit>
void runUnits(benchmark::State& state, Unit unit) {
  AppDatabase& db = *shop(int(state.range(0))).db;
  benchmark::DoNotOptimize(drive(db.run(unit)));
  std::vector<double> wall, cpu;
  for (auto _ : state) {
    const double before = cpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    auto result = drive(db.run(unit));
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    cpu.push_back(cpuMs() - before);
    benchmark::DoNotOptimize(result);
  }
  state.counters["median_ms"] = median(wall);
  state.counters["cpu_ms"] = median(cpu);
}

template <class F>
void runQuery(benchmark::State& state, F query) {
  runUnits(state, [query](AppDatabase& d) { return query(ReportsRepository(d)); });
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
// The stock panel: the totals of every line and the first page of the table…
void BM_StockReportFirstView(benchmark::State& state) {
  runQuery(state, [](ReportsRepository r) {
    const StockReportFilter all{false, 5, std::nullopt};
    return r.getCurrentStockTotals(all).products + qint64(r.getCurrentStockPage(all, std::nullopt, 100).items.size());
  });
}
// …and every line, read when its print or export button is pressed.
void BM_CurrentStockReport(benchmark::State& state) {
  runQuery(state, [](ReportsRepository r) { return r.getCurrentStockReport(false, 5).size(); });
}
void BM_CustomReportStats(benchmark::State& state) {
  runQuery(state, [](ReportsRepository r) { return r.getCustomReportData(kYearStart, kYearEnd).invoiceCount; });
}

StockMovementFilter period(QDateTime from, QDateTime to) {
  StockMovementFilter f;
  f.from = from;
  f.to = to;
  return f;
}

// The kardex screen: its first page (the panel shows no count or total of
// its own, and reads further pages only as the list scrolls).
void BM_KardexYearFirstPage(benchmark::State& state) {
  const StockMovementFilter f = period(kYearStart, kYearEnd);
  runUnits(state,
           [f](AppDatabase& d) { return d.member<StockMovementsDao>().getMovements(f, 0, kKardexPage + 1).size(); });
}
// What its print and export buttons read: the whole period…
void BM_KardexYear(benchmark::State& state) {
  const StockMovementFilter f = period(kYearStart, kYearEnd);
  runUnits(state, [f](AppDatabase& d) { return d.member<StockMovementsDao>().getMovements(f).size(); });
}
// …and the list with the rows of texts made from it, as the button hands
// them to the document: each row made when it is read, its texts handed on
// and dropped. What the document itself does with them (measuring, holding
// its cells, painting) is left out.
void BM_KardexYearReportRows(benchmark::State& state) {
  const StockMovementFilter f = period(kYearStart, kYearEnd);
  runUnits(state, [f](AppDatabase& d) {
    const ReportTable table = kardexReportTable(d.member<StockMovementsDao>().getMovements(f), kYearEnd);
    qint64 characters = 0;
    for (const QStringList& row : table.rows)
      for (const QString& cell : row) characters += cell.size();
    return characters;
  });
}
void BM_KardexMonth(benchmark::State& state) {
  const StockMovementFilter f = period(kMonthStart, kMonthEnd);
  runUnits(state, [f](AppDatabase& d) { return d.member<StockMovementsDao>().getMovements(f).size(); });
}

#define YEAR_REPORT(name)                      \
  BENCHMARK(name)                              \
      ->Arg(bench_support::sized(10000, 30))   \
      ->Arg(bench_support::sized(100000, 60))  \
      ->Iterations(bench_support::sized(7, 1)) \
      ->Unit(benchmark::kMillisecond)          \
      ->UseRealTime()
YEAR_REPORT(BM_TopSellingProducts);
YEAR_REPORT(BM_ProfitReport);
YEAR_REPORT(BM_ProductSalesDetail);
YEAR_REPORT(BM_StockReportFirstView);
YEAR_REPORT(BM_CurrentStockReport);
YEAR_REPORT(BM_CustomReportStats);
YEAR_REPORT(BM_KardexYearFirstPage);
YEAR_REPORT(BM_KardexYear);
YEAR_REPORT(BM_KardexYearReportRows);
YEAR_REPORT(BM_KardexMonth);

// The floor of the kardex over a year: the same movements stepped in raw
// SQLite by the same statement, so along the same covering index, each column
// read in place and nothing kept (no records, names or times): what no list of
// them can go under.
void BM_KardexYearRawFloor(benchmark::State& state) {
  const qint64 from = kYearStart.toSecsSinceEpoch(), to = kYearEnd.toSecsSinceEpoch();
  runUnits(state, [from, to](AppDatabase& d) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(d.connectionHandle(),
                       "SELECT id, product_id, type, quantity, previous_stock, new_stock, user_id, note, created_at"
                       " FROM stock_movements WHERE created_at BETWEEN ? AND ? ORDER BY created_at DESC, id DESC",
                       -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, from);
    sqlite3_bind_int64(st, 2, to);
    qint64 sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int i = 0; i < 9; ++i)
        sum += sqlite3_column_type(st, i) == SQLITE_TEXT ? sqlite3_column_bytes(st, i) : sqlite3_column_int64(st, i);
    }
    sqlite3_finalize(st);
    return sum;
  });
}
YEAR_REPORT(BM_KardexYearRawFloor);

}  // namespace

TALLORA_QT_BENCHMARK_MAIN()
