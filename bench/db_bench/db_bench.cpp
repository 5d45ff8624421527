// Database engine costs: the round trip of an empty unit of work from the UI
// thread, and 10,000 single-row inserts in one transaction through the record
// kit next to the same rows through raw prepared statements.

#include "store/engine/database_records.h"
#include "store/access/roles_table.h"

#include <benchmark/benchmark.h>

#include "support/drive_task.h"
#include "support/smoke.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <chrono>
#include <sqlite3.h>

namespace {

// The second figure is the smoke run's, so the 10k in the benchmark names holds only for a full
// run.
const int kRows = bench_support::sized(10000, 20);
const int kUnitsPerBatch = bench_support::sized(1000, 5);

// Runs a task to its end in a nested event loop.
using bench_support::drive;

// Member order matters: db is destroyed before dir, so the database closes before its folder is
// removed.
struct Bench {
  QTemporaryDir dir;
  std::unique_ptr<AppDatabase> db;
  std::vector<QString> names;

  Bench() {
    MigrationStrategy s;
    s.onCreate = [](Migrator& m) {
      m.createTable(RolesTable::descriptor());
      m.execute(QStringLiteral("CREATE TABLE fiscal_closures (id INTEGER PRIMARY KEY, status TEXT)"));
    };
    db = std::make_unique<AppDatabase>(dir.path(), s);
    // The names are built once here, which keeps string formatting out of the timed inserts.
    for (int i = 0; i < kRows; ++i) names.push_back(QStringLiteral("Rol número %1").arg(i));
    // Waits for the opening to finish, so the first benchmark does not pay for it.
    drive(db->run([](AppDatabase&) {}));
  }
  void clear() {
    drive(db->run([](AppDatabase& d) { d.customStatement(QStringLiteral("DELETE FROM roles")); }));
  }
};

// Set by main before the benchmarks run; the registrations below happen earlier but do not touch
// it.
Bench* gBench = nullptr;
Bench& bench() { return *gBench; }

QCoro::Task<void> emptyUnits(AppDatabase* db, int n) {
  // Each unit is awaited before the next is sent, so this measures full round trips and not how
  // fast a queue drains.
  for (int i = 0; i < n; ++i) co_await db->run([](AppDatabase&) {});
}

void kitInserts(AppDatabase& d, const std::vector<QString>& names) {
  d.inTransaction([&] {
    for (const QString& n : names) d.insert(RolesCompanion::insert(n, {}, QStringLiteral("Descripción")));
  });
}

void rawInserts(AppDatabase& d, const std::vector<QString>& names) {
  sqlite3* h = d.connectionHandle();
  // Takes the write lock at once, not at the first insert.
  sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, "INSERT INTO roles (name, description) VALUES (?, ?)", -1, &st, nullptr);
  const QString description = QStringLiteral("Descripción");
  for (const QString& n : names) {
    // The length is in bytes, two per UTF-16 unit: "Rol número 7" has 12 units, so 24 bytes.
    sqlite3_bind_text16(st, 1, n.utf16(), int(n.size() * 2), SQLITE_TRANSIENT);
    sqlite3_bind_text16(st, 2, description.utf16(), int(description.size() * 2), SQLITE_TRANSIENT);
    sqlite3_step(st);
    // Readies the statement for the next row, so the SQL is parsed once for the whole batch.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_EmptyUnitRoundTrip(benchmark::State& state) {
  Bench& b = bench();
  // The nested event loop is entered once per batch, which spreads its cost over all the units in
  // it.
  for (auto _ : state) drive(emptyUnits(b.db.get(), kUnitsPerBatch));
  state.SetItemsProcessed(state.iterations() * kUnitsPerBatch);
  // Seconds per unit (shown with an SI suffix: "u" = microseconds).
  state.counters["per_unit"] = benchmark::Counter(double(state.iterations()) * kUnitsPerBatch,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Time spent on the worker for one batch, measured there.
template <class Fn>
double timedOnWorker(Bench& b, Fn fn) {
  double seconds = 0;
  const std::vector<QString>* names = &b.names;
  // The clock starts inside the unit, leaving out the thread hop and the event loop. Capturing
  // seconds by reference works because drive returns only once the unit has ended.
  drive(b.db->run([fn, names, &seconds](AppDatabase& d) {
    const auto t0 = std::chrono::steady_clock::now();
    fn(d, *names);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }));
  return seconds;
}

void BM_Insert10kKit(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    state.PauseTiming();
    b.clear();
    state.ResumeTiming();
    // This is the time reported, as the benchmark is registered with manual time; pausing around
    // the clear keeps the delete out of the CPU time too.
    state.SetIterationTime(timedOnWorker(b, kitInserts));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Insert10kRaw(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) {
    state.PauseTiming();
    b.clear();
    state.ResumeTiming();
    state.SetIterationTime(timedOnWorker(b, rawInserts));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Both in each iteration; the counter is kit speed / raw speed (1.0 = as fast).
void BM_Insert10kKitVsRaw(benchmark::State& state) {
  Bench& b = bench();
  double kit = 0, raw = 0;
  for (auto _ : state) {
    // The table is emptied before each side, so both insert into an empty one.
    b.clear();
    kit += timedOnWorker(b, kitInserts);
    b.clear();
    raw += timedOnWorker(b, rawInserts);
  }
  state.counters["kit_ms"] = 1000 * kit / double(state.iterations());
  state.counters["raw_ms"] = 1000 * raw / double(state.iterations());
  // Times are inverted to compare speeds: 50 ms for the kit against 40 ms raw gives 40 / 50 = 0.8.
  state.counters["kit_speed_vs_raw"] = raw / kit;
}

}  // namespace

// Wall time is used because the units run on the worker, whose work the calling thread's CPU time
// would miss.
BENCHMARK(BM_EmptyUnitRoundTrip)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert10kKit)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert10kRaw)->UseManualTime()->Unit(benchmark::kMillisecond);
// No manual time here: the benchmark's own time covers both inserts and both clears, so read the
// counters instead.
BENCHMARK(BM_Insert10kKitVsRaw)->Unit(benchmark::kMillisecond)->Iterations(bench_support::sized(10, 1));

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Declared after app, so the database is destroyed while the application object that its event
  // loops need still exists.
  Bench b;
  gBench = &b;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
