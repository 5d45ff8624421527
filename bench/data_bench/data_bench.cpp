// The catalogue load: 50,000 products in 100 categories read through
// ProductsDao into models (the left join on categories included), one unit of
// work per iteration from the UI thread. Reported as rows per second.
// RawBaseline reads the same rows with the same statement into the same
// products straight through sqlite3_step, in one unit of work: the floor the
// DAO path is measured against (dao_vs_raw in the DAO's line: its time over the
// raw time, 1.0 = no overhead).

#include "store/engine/app_database.h"
#include "data/catalog/products_dao.h"
#include "data/schema/creation_sequence.h"

#include <benchmark/benchmark.h>

#include "support/catalogue_select.h"
#include "support/drive_task.h"
#include "support/smoke.h"

#include <QCoreApplication>
#include <QEventLoop>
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

std::vector<domain::Product> rawProducts(sqlite3* h) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, bench_support::kCatalogueSelect, -1, &st, nullptr);
  std::vector<domain::Product> out;
  while (sqlite3_step(st) == SQLITE_ROW) {
    domain::Product p;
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
    p.categoryName = text(st, 11);
    out.push_back(std::move(p));
  }
  sqlite3_finalize(st);
  return out;
}

double gRawSeconds = 0;  // per load, from RawBaseline (run first)

double seconds(const std::function<void()>& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_RawBaseline(benchmark::State& state) {
  AppDatabase& db = *gCatalogue->db;
  size_t rows = 0;
  double total = 0;
  for (auto _ : state)
    total +=
        seconds([&] { rows = drive(db.run([](AppDatabase& d) { return rawProducts(d.connectionHandle()).size(); })); });
  if (rows != size_t(kProducts)) state.SkipWithError("wrong row count");
  gRawSeconds = total / double(state.iterations());
  state.counters["rows_per_s"] =
      benchmark::Counter(double(state.iterations()) * kProducts, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadProductsWithCategories(benchmark::State& state) {
  AppDatabase& db = *gCatalogue->db;
  size_t rows = 0;
  double total = 0;
  for (auto _ : state) {
    total += seconds(
        [&] { rows = drive(db.run([](AppDatabase& d) { return d.member<ProductsDao>().getAllProducts().size(); })); });
    benchmark::DoNotOptimize(rows);
  }
  if (gRawSeconds > 0) state.counters["dao_vs_raw"] = total / double(state.iterations()) / gRawSeconds;
  if (rows != size_t(kProducts)) state.SkipWithError("wrong row count");
  state.SetItemsProcessed(int64_t(state.iterations()) * kProducts);
  state.counters["rows_per_s"] =
      benchmark::Counter(double(state.iterations()) * kProducts, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadProductsWithCategories)->Unit(benchmark::kMillisecond)->UseRealTime();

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
