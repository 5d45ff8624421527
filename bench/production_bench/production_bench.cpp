// Production: the history export of 50,000 orders with 150,000 items (read
// with the two queries, built and written as the indented file; aim: under
// 3 s), and the mass calculation of a 30-line order against a dough type of
// 200 coefficients (aim: under 20 µs).

#include "base/io/file_bytes.h"
#include "domain/production/production_mass_calculator.h"
#include "store/engine/app_database.h"
#include "data/schema/creation_sequence.h"
#include "data/production/production_order_repository.h"

#include <benchmark/benchmark.h>

#include "support/drive_task.h"
#include "support/smoke.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

// Fills a temporary database once, then times two independent jobs: turning its whole order
// history into text on disk, and a calculation made purely in memory. main builds the one History
// and lends it to the export benchmark through gHistory, so it must exist before the benchmarks
// run and outlive them. The calculation takes nothing from the database; wideCalibration makes its
// input. Filling the tables happens outside the timed loops.
const int kOrders = bench_support::sized(50000, 20);
constexpr int kItemsPerOrder = 3;
constexpr int kCoefficients = 200;
// Must not exceed kCoefficients: the lines count product ids down from there, and a larger value
// would reach 0 and below.
constexpr int kLines = 30;

using bench_support::drive;

// Members are destroyed in reverse order, so the database goes before the folder that holds its
// file.
struct History {
  QTemporaryDir dir;
  std::unique_ptr<AppDatabase> db;

  History() {
    db = std::make_unique<AppDatabase>(dir.path(), schemaMigrationStrategy(QStringLiteral("715320")));
    drive(db->transaction([](AppDatabase& d) {
      d.customUpdate(QStringLiteral(
                         "INSERT INTO products (id, name, price, stock, is_active, is_favorite) "
                         "VALUES (1, 'Rollo', 1, 0, 1, 0), (2, 'Trenza', 1, 0, 1, 0), (3, 'Bonete', 1, 0, 1, 0)"),
                     {}, {QStringLiteral("products")}, WriteKind::Insert);
      // The recursive query yields i from 1 to kOrders. Odd orders carry the leftover fields and
      // even ones leave them NULL, so the export meets both shapes: i = 1 gets 4.82 kg calculated,
      // 5.0 recommended and a note, i = 2 no note.
      d.customUpdate(
          QStringLiteral(
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
              "INSERT INTO production_orders (created_at, mass_type_id, calibration_version, calculated_kg, "
              "recommended_kg, prepared_kg, result, leftover_kg, notes, created_by) "
              "SELECT 1700000000 + i * 60, 'danesa', '1.0.' || (i % 9), 3.82 + i % 7, 4.0 + i % 7, "
              "CASE WHEN i % 2 THEN 4.0 END, CASE WHEN i % 2 THEN 'sobro' END, CASE WHEN i % 2 THEN 0.5 END, "
              "CASE WHEN i % 4 = 1 THEN 'Sobró un poco de masa' END, 'ana' FROM n")
              .arg(kOrders),
          {}, {QStringLiteral("production_orders")}, WriteKind::Insert);
      // Each pass adds one item to every order, so the orders must already be in. Item p names
      // product p, and only ids 1 to 3 are inserted above. Every fifth order has a breakdown whose
      // parts, 5 and 5.5, add up to the quantity of 10.5.
      for (int p = 1; p <= kItemsPerOrder; ++p)
        d.customUpdate(QStringLiteral("INSERT INTO production_order_items (order_id, product_id, quantity, unit, "
                                      "coefficient_used_kg, sub_product_breakdown_json) SELECT id, %1, 10.5, 'lata', "
                                      "0.35, CASE WHEN id % 5 = 0 THEN '{\"Frutas\":5,\"Canela\":5.5}' END "
                                      "FROM production_orders")
                           .arg(p),
                       {}, {QStringLiteral("production_order_items")}, WriteKind::Insert);
      return 0;
    }));
  }
};

History* gHistory = nullptr;

void BM_ExportHistory(benchmark::State& state) {
  AppDatabase& db = *gHistory->db;
  const QString path = gHistory->dir.filePath(QStringLiteral("historial.json"));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text =
        drive(db.run([](AppDatabase& d) { return ProductionOrderRepository(d).historyFileText(); }));
    // Inside the timed loop, so the figure includes the disk write.
    writeFileBytes(path, text);
    bytes = text.size();
  }
  state.counters["file_mb"] = double(bytes) / 1e6;
  state.counters["orders"] = kOrders;
}
BENCHMARK(BM_ExportHistory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_support::sized(3, 1));

// Coefficients rise with the product id, from 0.051 kg for 1 to 0.25 kg for 200.
ProductionCalibration wideCalibration() {
  ProductionMassTypeCalibration type;
  type.id = QStringLiteral("danesa");
  type.name = QStringLiteral("Pasta danesa");
  type.roundingStepKg = 0.5;
  for (int p = 1; p <= kCoefficients; ++p) {
    ProductionCoefficient c;
    c.productId = p;
    c.coefficientKg = 0.05 + p * 0.001;
    c.unit = QStringLiteral("unidad");
    type.products.append(c);
  }
  ProductionCalibration calibration;
  calibration.calibrationVersion = QStringLiteral("1.0.0");
  calibration.massTypes = {type};
  return calibration;
}

void BM_Calculate(benchmark::State& state) {
  const ProductionCalibration calibration = wideCalibration();
  // The lines name the products at the end of the list: the longest scans.
  QList<ProductionLineItem> lines;
  // From product 200 with quantity 1 down to product 171 with quantity 30.
  for (int i = 0; i < kLines; ++i) lines.append({kCoefficients - i, double(i + 1)});
  const ProductionMassCalculator calculator;
  // The same id as the single type in wideCalibration; change both together.
  const QString massType = QStringLiteral("danesa");
  for (auto _ : state) {
    ProductionCalculationResult r = calculator.calculate(calibration, lines, massType);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Calculate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  History history;
  gHistory = &history;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gHistory = nullptr;
  return 0;
}
