// The catalogue load: 50,000 products in 100 categories read through
// ProductsDao into models (the left join on categories included), one unit of
// work per iteration from the UI thread. Reported as rows per second.
// RawBaseline reads the same rows with the same statement into the same
// products straight through sqlite3_step, in one unit of work, the cheapest
// honest way (the list sized first, each category's name made once and
// shared, as the DAO does): the floor the DAO path is measured against. It
// leaves out what the DAO adds around the statement: the database layer's
// statement cache and row cursor, the worker-thread check, the count read by
// its own statement.
// DaoVsRaw runs both in each iteration, in turn first (after one untimed load
// of each, so neither runs cold), five times: dao_vs_raw is the DAO's time
// over the floor's, 1.0 = no overhead; read the median.

#include "store/engine/app_database.h"
#include "data/catalog/products_dao.h"
#include "data/schema/creation_sequence.h"

#include <benchmark/benchmark.h>

#include "support/catalogue_select.h"
#include "support/drive_task.h"
#include "support/smoke.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <optional>
#include <sqlite3.h>

namespace {

const int kProducts = bench_support::sized(50000, 50);
const int kCategories = bench_support::sized(100, 5);

using bench_support::drive;

struct Catalogue {
  QTemporaryDir dir;
  std::unique_ptr<AppDatabase> db;

  Catalogue() {
    db = std::make_unique<AppDatabase>(dir.path(), schemaMigrationStrategy(QStringLiteral("715320")));
    drive(db->transaction([](AppDatabase& d) {
      for (int c = 1; c <= kCategories; ++c)
        d.customUpdate(QStringLiteral("INSERT INTO categories (id, name, description) VALUES (?, ?, NULL)"),
                       {qint64(c), QStringLiteral("Categoría %1").arg(c)}, {QStringLiteral("categories")},
                       WriteKind::Insert);
      for (int p = 1; p <= kProducts; ++p) {
        // Every tenth product without a category, every 37th pointing at a deleted one.
        SqlValue category = p % 10 == 0 ? SqlValue() : SqlValue(qint64(p % 37 == 0 ? 9999 : p % kCategories + 1));
        d.customUpdate(QStringLiteral("INSERT INTO products (id, name, description, category_id, barcode, price, cost,"
                                      " stock, tax, is_active, is_favorite) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0)"),
                       {qint64(p), QStringLiteral("Producto de prueba número %1").arg(p),
                        p % 2 ? SqlValue(QStringLiteral("Descripción corta")) : SqlValue(), category,
                        QStringLiteral("7441%1").arg(p, 9, 10, QLatin1Char('0')), 1250.5 + p, 800.0, qint64(p % 50),
                        13.0},
                       {QStringLiteral("products")}, WriteKind::Insert);
      }
      return 0;
    }));
  }
};

Catalogue* gCatalogue = nullptr;

std::optional<QString> text(sqlite3_stmt* st, int i) {
  if (sqlite3_column_type(st, i) == SQLITE_NULL) return std::nullopt;
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

QList<domain::Product> rawProducts(sqlite3* h) {
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM products", -1, &count, nullptr);
  QList<domain::Product> out;
  if (sqlite3_step(count) == SQLITE_ROW) out.reserve(qsizetype(sqlite3_column_int64(count, 0)));
  sqlite3_finalize(count);
  QHash<qint64, QString> categoryNames;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, bench_support::kCatalogueSelect, -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    domain::Product& p = out.emplace_back();
    p.id = sqlite3_column_int64(st, 0);
    p.name = *text(st, 1);
    p.description = text(st, 2);
    if (sqlite3_column_type(st, 3) != SQLITE_NULL) p.categoryId = sqlite3_column_int64(st, 3);
    p.barcode = text(st, 4);
    p.price = sqlite3_column_double(st, 5);
    if (sqlite3_column_type(st, 6) != SQLITE_NULL) p.cost = sqlite3_column_double(st, 6);
    p.stock = sqlite3_column_int64(st, 7);
    if (sqlite3_column_type(st, 8) != SQLITE_NULL) p.tax = sqlite3_column_double(st, 8);
    p.isActive = sqlite3_column_int64(st, 9) != 0;
    p.isFavorite = sqlite3_column_int64(st, 10) != 0;
    if (sqlite3_column_type(st, 11) == SQLITE_NULL || !p.categoryId) continue;
    auto it = categoryNames.constFind(*p.categoryId);
    if (it == categoryNames.constEnd()) it = categoryNames.insert(*p.categoryId, *text(st, 11));
    p.categoryName = *it;
  }
  sqlite3_finalize(st);
  return out;
}

double seconds(const std::function<void()>& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

size_t rawLoad(AppDatabase& db) {
  return drive(db.run([](AppDatabase& d) { return size_t(rawProducts(d.connectionHandle()).size()); }));
}
size_t daoLoad(AppDatabase& db) {
  return drive(db.run([](AppDatabase& d) { return size_t(d.member<ProductsDao>().getAllProducts().size()); }));
}

void rowsPerSecond(benchmark::State& state) {
  state.counters["rows_per_s"] =
      benchmark::Counter(double(state.iterations()) * kProducts, benchmark::Counter::kIsRate);
}

void BM_RawBaseline(benchmark::State& state) {
  AppDatabase& db = *gCatalogue->db;
  size_t rows = 0;
  for (auto _ : state) rows = rawLoad(db);
  if (rows != size_t(kProducts)) state.SkipWithError("wrong row count");
  rowsPerSecond(state);
}
BENCHMARK(BM_RawBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadProductsWithCategories(benchmark::State& state) {
  AppDatabase& db = *gCatalogue->db;
  size_t rows = 0;
  for (auto _ : state) rows = daoLoad(db);
  if (rows != size_t(kProducts)) state.SkipWithError("wrong row count");
  state.SetItemsProcessed(int64_t(state.iterations()) * kProducts);
  rowsPerSecond(state);
}
BENCHMARK(BM_LoadProductsWithCategories)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DaoVsRaw(benchmark::State& state) {
  AppDatabase& db = *gCatalogue->db;
  rawLoad(db);
  daoLoad(db);
  double dao = 0, raw = 0;
  size_t rows = 0, rawRows = 0;
  bool daoFirst = false;
  for (auto _ : state) {
    if (daoFirst) dao += seconds([&] { rows = daoLoad(db); });
    raw += seconds([&] { rawRows = rawLoad(db); });
    if (!daoFirst) dao += seconds([&] { rows = daoLoad(db); });
    daoFirst = !daoFirst;
  }
  if (rows != size_t(kProducts) || rawRows != rows) state.SkipWithError("wrong row count");
  const double loads = double(state.iterations()) * kProducts;
  state.counters["dao_rows_per_s"] = loads / dao;
  state.counters["raw_rows_per_s"] = loads / raw;
  state.counters["dao_vs_raw"] = dao / raw;
}
BENCHMARK(BM_DaoVsRaw)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(bench_support::repetitions())
    ->DisplayAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Catalogue catalogue;
  gCatalogue = &catalogue;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gCatalogue = nullptr;
  return 0;
}
