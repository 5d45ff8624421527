// The counter's per-keystroke search over a catalogue of 100,000 products
// (bakery and grocery names, 13-digit barcodes on most, ids 1..100000): the
// keys beside the held list are built once, then each keystroke filters the
// whole list. Queries of one to five characters are typed and erased again,
// so one iteration is 50 keystrokes; the counter ms_per_keystroke (printed
// with an "s" unit by the library) is the time of one keystroke in ms.
// "Full" copies every matching product (the list search() answers),
// "FilterPositions" only finds them, "Rows" stops at the eight rows the
// drop-down shows (what a keystroke on the screen runs). Per key also the
// thread's CPU time (cpu_ms_per_key: what the search itself costs, which other
// programs' turns on a busy machine do not stretch), and the 99th percentile
// of the keys' wall time (p99_ms) and CPU time (p99_cpu_ms, worst_cpu_ms): one
// preempted key does not decide them. The main thread's whole time per key on
// a screen (the search plus the list it redraws) is screens_bench's.

#include "state/catalog/products_provider.h"

#include <benchmark/benchmark.h>

#include "support/smoke.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <ctime>
#include <random>
#include <vector>

namespace {

QList<domain::Product> catalogue(int count) {
  const QStringList kinds{QStringLiteral("Pan"),      QStringLiteral("Queque"),   QStringLiteral("Galleta"),
                          QStringLiteral("Empanada"), QStringLiteral("Leche"),    QStringLiteral("Café"),
                          QStringLiteral("Arroz"),    QStringLiteral("Frijoles"), QStringLiteral("Jugo"),
                          QStringLiteral("Azúcar"),   QStringLiteral("Tortilla"), QStringLiteral("Queso")};
  const QStringList kinds2{QStringLiteral("casero"),       QStringLiteral("integral"),  QStringLiteral("de vainilla"),
                           QStringLiteral("de chocolate"), QStringLiteral("Dos Pinos"), QStringLiteral("grande"),
                           QStringLiteral("pequeño"),      QStringLiteral("light"),     QStringLiteral("tostado"),
                           QStringLiteral("de piña"),      QStringLiteral("especial"),  QStringLiteral("familiar")};
  std::mt19937 rng(42);
  QList<domain::Product> out;
  out.reserve(count);
  for (int i = 1; i <= count; ++i) {
    domain::Product p;
    p.id = i;
    p.name = kinds[rng() % kinds.size()] + QLatin1Char(' ') + kinds2[rng() % kinds2.size()] + QLatin1Char(' ') +
             QString::number(100 + rng() % 900) + QStringLiteral("g");
    if (rng() % 10 < 8)
      p.barcode = QStringLiteral("750%1").arg(quint64(rng()) * 1000 + rng() % 1000, 10, 10, QLatin1Char('0'));
    p.price = 100 + rng() % 5000;
    p.stock = rng() % 50;
    out.append(p);
  }
  return out;
}

struct SearchFixture {
  QList<domain::Product> products = catalogue(bench_support::sized(100'000, 50));
  ProductsNotifier::SearchIndex index = ProductsNotifier::SearchIndex::build(products);
};

SearchFixture& fixture() {
  static SearchFixture f;
  return f;
}

// Types each word one key at a time and erases it again; `filter` answers
// how many products one text matches.
qint64 threadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The value below which 99 % of the samples fall, in ms.
double p99Ms(std::vector<qint64> ns) {
  if (ns.empty()) return 0;
  const size_t at = std::min(ns.size() - 1, size_t(double(ns.size()) * 0.99));
  std::nth_element(ns.begin(), ns.begin() + qsizetype(at), ns.end());
  return double(ns[at]) / 1e6;
}

// Types each word one key at a time and erases it again; `filter` answers
// how many products one text matches.
template <class Filter>
void typeAndErase(benchmark::State& state, Filter filter) {
  const QStringList words{QStringLiteral("queso"), QStringLiteral("75012"), QStringLiteral("integ"),
                          QStringLiteral("12345"), QStringLiteral("PAN D")};
  fixture();  // the catalogue and its keys are built before any key is timed
  std::vector<qint64> wall, cpu;
  qsizetype found = 0;
  QElapsedTimer clock;
  auto key = [&](const QString& text) {
    const qint64 cpu0 = threadCpuNs();
    clock.start();
    found += filter(text);
    wall.push_back(clock.nsecsElapsed());
    cpu.push_back(threadCpuNs() - cpu0);
  };
  for (auto _ : state) {
    for (const QString& word : words) {
      for (int n = 1; n <= 5; ++n) key(word.left(n));
      for (int n = 4; n >= 1; --n) key(word.left(n));
    }
  }
  benchmark::DoNotOptimize(found);
  const double keystrokes = double(wall.size());
  qint64 cpuTotal = 0;
  for (const qint64 c : cpu) cpuTotal += c;
  state.counters["cpu_ms_per_key"] = keystrokes > 0 ? double(cpuTotal) / 1e6 / keystrokes : 0;
  state.counters["worst_cpu_ms"] = cpu.empty() ? 0 : double(*std::max_element(cpu.begin(), cpu.end())) / 1e6;
  state.counters["p99_ms"] = p99Ms(wall);
  state.counters["p99_cpu_ms"] = p99Ms(cpu);
  state.counters["ms_per_keystroke"] =
      benchmark::Counter(keystrokes * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SearchFull(benchmark::State& state) {
  typeAndErase(state, [](const QString& t) {
    return ProductsNotifier::searchWith(fixture().products, fixture().index, t).size();
  });
}
// The filter alone: every match's position, no product copied.
void BM_FilterPositions(benchmark::State& state) {
  typeAndErase(state, [](const QString& t) { return fixture().index.matches(t).size(); });
}
// What one keystroke of the screen runs: the eight rows of the drop-down.
void BM_SearchRows(benchmark::State& state) {
  typeAndErase(state, [](const QString& t) {
    return ProductsNotifier::searchWith(fixture().products, fixture().index, t, 8).size();
  });
}

void BM_BuildKeys(benchmark::State& state) {
  SearchFixture& f = fixture();
  for (auto _ : state) {
    ProductsNotifier::SearchIndex index = ProductsNotifier::SearchIndex::build(f.products);
    benchmark::DoNotOptimize(index.size());
  }
}

}  // namespace

BENCHMARK(BM_SearchFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterPositions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildKeys)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
