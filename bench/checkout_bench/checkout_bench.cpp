// Complete checkouts per second: one sale (invoice, 3 items, 2 payments, 3
// stock movements with their stock updates) per transaction, driven from the
// UI thread through CheckoutProcessor's storage path, next to the same rows
// written by raw prepared statements, one transaction per sale, on the same
// database file and settings. The counter kit_vs_raw is the storage path's
// speed over the raw speed (1.0 = as fast).
//
// The same storage path on a shop holding 1,000,000 stored invoices (3 million
// items, 2 million payments, 3 million stock movements over 3,000 closed fiscal
// closures and their shifts) next to the shop with no invoice: history_vs_empty
// is the speed there over the speed on the empty file (1.0 = history costs
// nothing). Filling takes a while and is not timed; with TALLORA_BENCH_CACHE_DIR
// set, the filled file is kept in that folder and copied from there on later
// runs (delete it after changing the fill).
//
// A sale and what the sales screen does after it, on generated shops of 10,000
// and 100,000 products (SaleThenCatalogueReload/<products>): the sale's storage
// path, then the catalogue the screen holds brought up to date as the screen
// does it after each sale (today: read again whole, its search keys rebuilt on
// the UI thread). ui_ms is the main thread's CPU time per sale spent on that
// update (the time the screen cannot answer), after_ms its wall time.

#include "store/engine/app_database.h"
#include "data/sale/payment_method_repository.h"
#include "data/schema/creation_sequence.h"
#include "testsupport/seeds/big_shop_seed.h"
#include "state/catalog/products_provider.h"
#include "state/sale/checkout_processor.h"

#include <benchmark/benchmark.h>

#include "checkout_bench/shop_history.h"
#include "support/drive_task.h"
#include "support/smoke.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <sqlite3.h>

namespace {

const int kSalesPerBatch = bench_support::sized(200, 3);
constexpr ShopHistory kNoHistory{0, 0};
const ShopHistory kMillionInvoices = bench_support::sized(ShopHistory{3000, 1'000'000}, ShopHistory{3, 30});

using bench_support::drive;

// The raw path's statements, prepared once on the worker.
struct RawStatements {
  sqlite3_stmt* openClosure = nullptr;
  sqlite3_stmt* openShift = nullptr;
  sqlite3_stmt* invoice = nullptr;
  sqlite3_stmt* payment = nullptr;
  sqlite3_stmt* item = nullptr;
  sqlite3_stmt* stock = nullptr;
  sqlite3_stmt* setStock = nullptr;
  sqlite3_stmt* movement = nullptr;

  void prepare(sqlite3* h) {
    auto p = [h](const char* sql, sqlite3_stmt** st) {
      sqlite3_prepare_v3(h, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr);
    };
    p("SELECT id FROM fiscal_closures WHERE status = 'open' ORDER BY id ASC LIMIT 1", &openClosure);
    p("SELECT id FROM work_shifts WHERE fiscal_closure_id = ? AND user_id = ? AND status = 'open'", &openShift);
    p("INSERT INTO invoices (customer_id, fiscal_close_id, user_id, date, subtotal, tax, total, is_synced, work_shift_id)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)",
      &invoice);
    p("INSERT INTO payments (invoice_id, method_id, amount, received_amount, change_given, date) VALUES (?, ?, ?, ?, ?, ?)",
      &payment);
    p("INSERT INTO invoice_items (invoice_id, product_id, quantity, price, total) VALUES (?, ?, ?, ?, ?)", &item);
    p("SELECT stock FROM products WHERE id = ?", &stock);
    p("UPDATE products SET stock = ? WHERE id = ?", &setStock);
    p("INSERT INTO stock_movements (product_id, type, quantity, previous_stock, new_stock, reference_invoice_id, user_id)"
      " VALUES (?, 'sale', ?, ?, ?, ?, ?)",
      &movement);
  }
  void finalize() {
    for (sqlite3_stmt* s : {openClosure, openShift, invoice, payment, item, stock, setStock, movement})
      sqlite3_finalize(s);
  }
};

void step(sqlite3_stmt* st) {
  sqlite3_step(st);
  sqlite3_reset(st);
}

// One sale by raw statements, in its own transaction.
void rawSale(AppDatabase& d, RawStatements& s) {
  sqlite3* h = d.connectionHandle();
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  qint64 closure = 0;
  if (sqlite3_step(s.openClosure) == SQLITE_ROW) closure = sqlite3_column_int64(s.openClosure, 0);
  sqlite3_reset(s.openClosure);
  sqlite3_bind_int64(s.openShift, 1, closure);
  sqlite3_bind_int64(s.openShift, 2, 1);
  qint64 shift = 0;
  if (sqlite3_step(s.openShift) == SQLITE_ROW) shift = sqlite3_column_int64(s.openShift, 0);
  sqlite3_reset(s.openShift);
  sqlite3_bind_int64(s.invoice, 1, 1);
  sqlite3_bind_int64(s.invoice, 2, closure);
  sqlite3_bind_int64(s.invoice, 3, 1);
  sqlite3_bind_int64(s.invoice, 4, now);
  sqlite3_bind_double(s.invoice, 5, 5500.0);
  sqlite3_bind_double(s.invoice, 6, 0.0);
  sqlite3_bind_double(s.invoice, 7, 5500.0);
  if (shift)
    sqlite3_bind_int64(s.invoice, 8, shift);
  else
    sqlite3_bind_null(s.invoice, 8);
  step(s.invoice);
  const qint64 invoice = sqlite3_last_insert_rowid(h);
  for (const auto& [method, amount] : {std::pair<qint64, double>{1, 3000.0}, {2, 2500.0}}) {
    sqlite3_bind_int64(s.payment, 1, invoice);
    sqlite3_bind_int64(s.payment, 2, method);
    sqlite3_bind_double(s.payment, 3, amount);
    sqlite3_bind_double(s.payment, 4, amount);
    sqlite3_bind_double(s.payment, 5, 0.0);
    sqlite3_bind_int64(s.payment, 6, now);
    step(s.payment);
  }
  for (const auto& [product, quantity, price] :
       {std::tuple<qint64, qint64, double>{1, 1, 1000.0}, {2, 3, 500.0}, {3, 2, 1500.0}}) {
    sqlite3_bind_int64(s.item, 1, invoice);
    sqlite3_bind_int64(s.item, 2, product);
    sqlite3_bind_int64(s.item, 3, quantity);
    sqlite3_bind_double(s.item, 4, price);
    sqlite3_bind_double(s.item, 5, price * double(quantity));
    step(s.item);
    sqlite3_bind_int64(s.stock, 1, product);
    sqlite3_step(s.stock);
    const qint64 before = sqlite3_column_int64(s.stock, 0);
    sqlite3_reset(s.stock);
    sqlite3_bind_int64(s.setStock, 1, before - quantity);
    sqlite3_bind_int64(s.setStock, 2, product);
    step(s.setStock);
    sqlite3_bind_int64(s.movement, 1, product);
    sqlite3_bind_int64(s.movement, 2, quantity);
    sqlite3_bind_int64(s.movement, 3, before);
    sqlite3_bind_int64(s.movement, 4, before - quantity);
    sqlite3_bind_int64(s.movement, 5, invoice);
    sqlite3_bind_int64(s.movement, 6, 1);
    step(s.movement);
  }
  sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

struct Shop {
  QTemporaryDir dir;
  std::unique_ptr<AppDatabase> db;
  RawStatements raw;
  SaleWrite sale;

  // cacheName: the file kept in TALLORA_BENCH_CACHE_DIR, if that is set.
  Shop(ShopHistory shape, const QString& cacheName) {
    const QString file = QDir(dir.path()).filePath(QString::fromLatin1(AppDatabase::kFileName));
    // A smoke run's tiny shops are never kept for a measurement to find.
    const QString cacheDir = bench_support::smoke() ? QString() : qEnvironmentVariable("TALLORA_BENCH_CACHE_DIR");
    const QString cached = cacheDir.isEmpty() ? QString() : QDir(cacheDir).filePath(cacheName);
    const bool fromCache = !cached.isEmpty() && QFile::copy(cached, file);
    db = std::make_unique<AppDatabase>(dir.path(), schemaMigrationStrategy(QStringLiteral("715320")));
    if (!fromCache) {
      drive(db->transaction([](AppDatabase& d) {
        d.member<PaymentMethodRepository>().seedDefaultMethods();
        return 0;
      }));
      drive(db->run([shape](AppDatabase& d) {
        fillShopHistory(d.connectionHandle(), shape);
        return 0;
      }));
      if (!cached.isEmpty() && QDir().mkpath(cacheDir)) {
        // The copy is of the main file alone: move the WAL's pages into it first.
        drive(db->run([](AppDatabase& d) {
          d.customSelect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
          return 0;
        }));
        QFile::copy(file, cached);
      }
    }
    RawStatements* r = &raw;
    drive(db->run([r](AppDatabase& d) {
      r->prepare(d.connectionHandle());
      return 0;
    }));

    sale.userId = 1;
    sale.invoice.customerId = 1;
    sale.invoice.userId = 1;
    sale.invoice.date = QDateTime::currentDateTime();
    sale.invoice.subtotal = sale.invoice.total = 5500.0;
    sale.invoice.tax = 0.0;
    auto payment = [](qint64 method, double amount) {
      PaymentEntry p;
      p.methodId = method;
      p.amount = amount;
      return p;
    };
    sale.payments = {payment(1, 3000.0), payment(2, 2500.0)};
    sale.items = {{0, 0, 1, 1, 1000.0, 1000.0}, {0, 0, 2, 3, 500.0, 1500.0}, {0, 0, 3, 2, 1500.0, 3000.0}};
    sale.inventory = true;
  }
  ~Shop() {
    RawStatements* r = &raw;
    drive(db->run([r](AppDatabase&) {
      r->finalize();
      return 0;
    }));
  }
};

// Made on first use, so a filtered run fills only what it measures.
struct Shops {
  std::unique_ptr<Shop> empty;
  std::unique_ptr<Shop> history;
  Shop& emptyShop() {
    if (!empty) empty = std::make_unique<Shop>(kNoHistory, QStringLiteral("shop_no_invoices.sqlite"));
    return *empty;
  }
  Shop& historyShop() {
    if (!history) history = std::make_unique<Shop>(kMillionInvoices, QStringLiteral("shop_1m_invoices.sqlite"));
    return *history;
  }
};

Shops* gShops = nullptr;

QCoro::Task<int> kitBatch(AppDatabase* db, SaleWrite sale) {
  for (int i = 0; i < kSalesPerBatch; ++i) {
    auto task = CheckoutProcessor::saveSale(*db, sale);
    co_await std::move(task);
  }
  co_return kSalesPerBatch;
}

QCoro::Task<int> rawBatch(AppDatabase* db, RawStatements* raw) {
  for (int i = 0; i < kSalesPerBatch; ++i) {
    auto task = db->run([raw](AppDatabase& d) {
      rawSale(d, *raw);
      return 0;
    });
    co_await std::move(task);
  }
  co_return kSalesPerBatch;
}

double seconds(const std::function<void()>& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// CPU seconds of the whole process (the database worker included).
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Wall and process CPU seconds spent in fn, added to the totals.
struct Spent {
  double wall = 0;
  double cpu = 0;
  void add(const std::function<void()>& fn) {
    const double cpu0 = processCpuSeconds();
    wall += seconds(fn);
    cpu += processCpuSeconds() - cpu0;
  }
};

void BM_CheckoutStoragePath(benchmark::State& state) {
  Shop& s = gShops->emptyShop();
  for (auto _ : state) drive(kitBatch(s.db.get(), s.sale));
  state.counters["sales_per_s"] =
      benchmark::Counter(double(state.iterations()) * kSalesPerBatch, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CheckoutStoragePath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckoutRawStatements(benchmark::State& state) {
  Shop& s = gShops->emptyShop();
  for (auto _ : state) drive(rawBatch(s.db.get(), &s.raw));
  state.counters["sales_per_s"] =
      benchmark::Counter(double(state.iterations()) * kSalesPerBatch, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CheckoutRawStatements)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both in each iteration, interleaved; kit_vs_raw = storage-path speed / raw speed.
void BM_CheckoutKitVsRaw(benchmark::State& state) {
  Shop& s = gShops->emptyShop();
  double kit = 0, raw = 0;
  for (auto _ : state) {
    kit += seconds([&] { drive(kitBatch(s.db.get(), s.sale)); });
    raw += seconds([&] { drive(rawBatch(s.db.get(), &s.raw)); });
  }
  const double sales = double(state.iterations()) * kSalesPerBatch;
  state.counters["kit_sales_per_s"] = sales / kit;
  state.counters["raw_sales_per_s"] = sales / raw;
  state.counters["kit_vs_raw"] = raw / kit;
}
BENCHMARK(BM_CheckoutKitVsRaw)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(bench_support::repetitions())
    ->DisplayAggregatesOnly();

// Sets PRAGMA synchronous on the shop's connection; answers the former value.
int setSynchronous(Shop& shop, int mode) {
  return drive(shop.db->run([mode](AppDatabase& d) {
    sqlite3* h = d.connectionHandle();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "PRAGMA synchronous", -1, &st, nullptr);
    const int former = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : mode;
    sqlite3_finalize(st);
    sqlite3_exec(h, QByteArray("PRAGMA synchronous = " + QByteArray::number(mode)).constData(), nullptr, nullptr,
                 nullptr);
    return former;
  }));
}

// Both shops in each iteration, interleaved, so a busy machine slows both alike;
// history_vs_empty = speed with 1,000,000 invoices / speed with none, and the
// *_cpu_us counters the process CPU time per sale (both threads). Argument
// sync:1 keeps the connection's settings, where each sale waits for its commit
// to reach the disk; sync:0 turns that wait off, so what history costs in the
// statements themselves is not lost in the disk's time.
void BM_CheckoutHistoryVsEmpty(benchmark::State& state) {
  Shop& empty = gShops->emptyShop();
  Shop& history = gShops->historyShop();
  const bool sync = state.range(0) != 0;
  const int emptyMode = sync ? 0 : setSynchronous(empty, 0);
  const int historyMode = sync ? 0 : setSynchronous(history, 0);
  Spent onEmpty, onHistory;
  for (auto _ : state) {
    onEmpty.add([&] { drive(kitBatch(empty.db.get(), empty.sale)); });
    onHistory.add([&] { drive(kitBatch(history.db.get(), history.sale)); });
  }
  if (!sync) {
    setSynchronous(empty, emptyMode);
    setSynchronous(history, historyMode);
  }
  const double sales = double(state.iterations()) * kSalesPerBatch;
  state.counters["empty_sales_per_s"] = sales / onEmpty.wall;
  state.counters["history_sales_per_s"] = sales / onHistory.wall;
  state.counters["history_vs_empty"] = onEmpty.wall / onHistory.wall;
  state.counters["empty_cpu_us"] = onEmpty.cpu / sales * 1e6;
  state.counters["history_cpu_us"] = onHistory.cpu / sales * 1e6;
}
BENCHMARK(BM_CheckoutHistoryVsEmpty)
    ->ArgName("sync")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(bench_support::repetitions())
    ->DisplayAggregatesOnly();

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct CatalogueShop {
  QTemporaryDir dir;
  std::unique_ptr<AppDatabase> db;
  std::unique_ptr<ProductsNotifier> products;

  explicit CatalogueShop(int count) {
    db = std::make_unique<AppDatabase>(dir.path(), schemaMigrationStrategy(QStringLiteral("715320")));
    BigShopOptions o;
    o.seed = 47;
    o.products = count;
    o.invoices = bench_support::sized(20000, 50);
    o.days = 60;
    drive(db->run([o](AppDatabase& d) {
      fillBigShop(d.connectionHandle(), o);
      return 0;
    }));
    products = std::make_unique<ProductsNotifier>(DataAccess<ProductRepository>(*db));
    drive(products->loadProducts());
  }
};

void BM_SaleThenCatalogueReload(benchmark::State& state) {
  static std::map<int, std::unique_ptr<CatalogueShop>> shops;
  auto& shop = shops[int(state.range(0))];
  if (!shop) shop = std::make_unique<CatalogueShop>(int(state.range(0)));
  SaleWrite sale = gShops->emptyShop().sale;
  double ui = 0, after = 0, worst = 0;
  for (auto _ : state) {
    drive(CheckoutProcessor::saveSale(*shop->db, sale));
    const double cpu0 = threadCpuSeconds();
    const double wall = seconds([&] { drive(shop->products->loadProducts()); });
    const double cpu = threadCpuSeconds() - cpu0;
    ui += cpu;
    after += wall;
    worst = std::max(worst, cpu);
  }
  state.counters["ui_ms"] = benchmark::Counter(ui * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["ui_worst_ms"] = worst * 1e3;
  state.counters["after_ms"] = benchmark::Counter(after * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SaleThenCatalogueReload)
    ->Arg(bench_support::sized(10000, 30))
    ->Arg(bench_support::sized(100000, 60))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What the sales screen does after a sale now: only the products sold are read
// again and patched into the held catalogue. ui_ms is the UI thread's share.
void BM_SaleThenCatalogueRefresh(benchmark::State& state) {
  static std::map<int, std::unique_ptr<CatalogueShop>> shops;
  auto& shop = shops[int(state.range(0))];
  if (!shop) shop = std::make_unique<CatalogueShop>(int(state.range(0)));
  SaleWrite sale = gShops->emptyShop().sale;
  QList<qint64> sold;
  for (const InvoiceItemModel& item : sale.items)
    if (!sold.contains(item.productId)) sold.append(item.productId);
  double ui = 0, after = 0, worst = 0;
  for (auto _ : state) {
    drive(CheckoutProcessor::saveSale(*shop->db, sale));
    const double cpu0 = threadCpuSeconds();
    const double wall = seconds([&] { drive(shop->products->refreshProducts(sold)); });
    const double cpu = threadCpuSeconds() - cpu0;
    ui += cpu;
    after += wall;
    worst = std::max(worst, cpu);
  }
  state.counters["ui_ms"] = benchmark::Counter(ui * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["ui_worst_ms"] = worst * 1e3;
  state.counters["after_ms"] = benchmark::Counter(after * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SaleThenCatalogueRefresh)
    ->Arg(bench_support::sized(10000, 30))
    ->Arg(bench_support::sized(100000, 60))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  {
    Shops shops;
    gShops = &shops;
    benchmark::RunSpecifiedBenchmarks();
    gShops = nullptr;
  }
  benchmark::Shutdown();
  return 0;
}
