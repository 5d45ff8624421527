// The catalogue load: 50,000 products in 100 categories read through
// ProductsDao into models (the left join on categories included), one unit of
// work per iteration from the UI thread. Reported as rows per second.

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/products_dao.h"
#include "infrastructure/database/schema/creation_sequence.h"

#include <benchmark/benchmark.h>

#include "support/drive_task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

namespace {

constexpr int kProducts = 50000;
constexpr int kCategories = 100;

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

void BM_LoadProductsWithCategories(benchmark::State& state) {
  AppDatabase& db = *gCatalogue->db;
  size_t rows = 0;
  for (auto _ : state) {
    rows = drive(db.run([](AppDatabase& d) { return d.member<ProductsDao>().getAllProducts().size(); }));
    benchmark::DoNotOptimize(rows);
  }
  if (rows != size_t(kProducts)) state.SkipWithError("wrong row count");
  state.SetItemsProcessed(int64_t(state.iterations()) * kProducts);
  state.counters["rows_per_s"] = benchmark::Counter(double(state.iterations()) * kProducts, benchmark::Counter::kIsRate);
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
