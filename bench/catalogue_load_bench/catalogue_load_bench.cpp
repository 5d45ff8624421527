// The first catalogue load of a 100,000-product shop (dbtool generate's data),
// as the sales and products screens start it: ProductsNotifier reads every
// product on the database worker and builds its search keys there.
//
//   Cold   the first load after a start: a new connection (SQLite's page
//          cache empty), the shop's file out of the OS's cache and the freed
//          heap handed back, so the pages come from the disk; the shop's
//          opening is done before and not timed. Also the memory the held
//          catalogue costs (held_mb: heap in use while the list is held;
//          bytes_per_product; rss_mb: the process's growth, which also keeps
//          what the load freed).
//   Warm   the same notifier loading again.
//   RawFloor  the same statement stepped in raw SQLite, each column read in
//          place and nothing kept, under the same conditions as the load it
//          bounds (Cold: the same new connection, file out of the OS's cache
//          and heap handed back): what no load can go under. It leaves out
//          the records, their texts and the search keys.
//
// Wall time in the line, the process's CPU time in cpu_ms (on a busy machine
// the wall time also counts the other programs' turns).

#include "state/catalog/products_provider.h"
#include "store/engine/app_database.h"
#include "data/catalog/product_repository.h"
#include "data/schema/creation_sequence.h"
#include "testsupport/seeds/big_shop_seed.h"

#include <benchmark/benchmark.h>

#include "support/catalogue_select.h"
#include "support/drive_task.h"
#include "support/qt_bench_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

namespace {

using bench_support::drive;

constexpr int kProducts = 100000;

struct Shop {
  QTemporaryDir dir;

  Shop() {
    AppDatabase db(dir.path(), schemaMigrationStrategy(QStringLiteral("482913")));
    BigShopOptions o;
    o.seed = 47;
    o.products = kProducts;
    o.invoices = 5000;
    o.days = 30;
    drive(db.run([o](AppDatabase& d) {
      fillBigShop(d.connectionHandle(), o);
      return 0;
    }));
  }
};

Shop& shop() {
  static Shop s;
  return s;
}

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double heapMb() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

double rssMb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? double(fields[1].toLongLong()) * 4096.0 / (1024.0 * 1024.0) : 0;
}

// An opened database on the shop's file (its opening done, as at sign-in).
std::unique_ptr<AppDatabase> openShop() {
  auto db = std::make_unique<AppDatabase>(shop().dir.path(), schemaMigrationStrategy(QStringLiteral("482913")));
  drive(db->run([](AppDatabase&) { return 0; }));
  return db;
}

// The shop's files out of the OS's page cache (written out first: only clean
// pages are dropped), and the heap's free memory handed back, as after a
// restart of the machine and the program.
void makeCold() {
  for (const char* suffix : {"", "-wal"}) {
    const QByteArray path =
        QFile::encodeName(QDir(shop().dir.path()).filePath(QString::fromLatin1(AppDatabase::kFileName))) + suffix;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
  malloc_trim(0);
}

void waitLoaded(const ProductsNotifier& products) {
  while (products.state().size() != kProducts) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_CatalogueLoadCold(benchmark::State& state) {
  shop();
  double wall = 0, cpu = 0, held = 0, rss = 0;
  for (auto _ : state) {
    auto db = openShop();
    makeCold();
    const double heap0 = heapMb(), rss0 = rssMb(), cpu0 = cpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    auto products = std::make_unique<ProductsNotifier>(DataAccess<ProductRepository>(*db));
    waitLoaded(*products);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(ms / 1e3);
    wall += ms;
    cpu += cpuMs() - cpu0;
    held += heapMb() - heap0;
    rss += rssMb() - rss0;
    products.reset();
    db.reset();
  }
  const auto n = double(state.iterations());
  state.counters["load_ms"] = wall / n;
  state.counters["cpu_ms"] = cpu / n;
  state.counters["held_mb"] = held / n;
  state.counters["bytes_per_product"] = held / n * 1024 * 1024 / kProducts;
  state.counters["rss_mb"] = rss / n;
}
BENCHMARK(BM_CatalogueLoadCold)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_CatalogueLoadWarm(benchmark::State& state) {
  auto db = openShop();
  ProductsNotifier products{DataAccess<ProductRepository>(*db)};
  waitLoaded(products);
  double cpu = 0;
  for (auto _ : state) {
    const double cpu0 = cpuMs();
    drive(products.loadProducts());
    cpu += cpuMs() - cpu0;
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CatalogueLoadWarm)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every column of the catalogue's statement read where SQLite keeps it.
qint64 rawRead(sqlite3* h) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, bench_support::kCatalogueSelect, -1, &st, nullptr);
  qint64 sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int i = 0; i < 12; ++i) {
      if (sqlite3_column_type(st, i) == SQLITE_TEXT) {
        sum += qint64(sqlite3_column_text(st, i)[0]) + sqlite3_column_bytes(st, i);
      } else {
        sum += sqlite3_column_int64(st, i);
      }
    }
  }
  sqlite3_finalize(st);
  return sum;
}

void rawFloor(benchmark::State& state, bool cold) {
  shop();
  std::unique_ptr<AppDatabase> db = cold ? nullptr : openShop();
  double cpu = 0;
  for (auto _ : state) {
    if (cold) {
      db.reset();
      db = openShop();
      makeCold();
    }
    const double cpu0 = cpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(drive(db->run([](AppDatabase& d) { return rawRead(d.connectionHandle()); })));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    cpu += cpuMs() - cpu0;
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
void BM_CatalogueRawFloorCold(benchmark::State& state) { rawFloor(state, true); }
void BM_CatalogueRawFloorWarm(benchmark::State& state) { rawFloor(state, false); }
BENCHMARK(BM_CatalogueRawFloorCold)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CatalogueRawFloorWarm)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

TALLORA_QT_BENCHMARK_MAIN()
