// The counter's per-keystroke search over a catalogue of 100,000 products
// (bakery and grocery names, 13-digit barcodes on most, ids 1..100000): the
// keys beside the held list are built once, then each keystroke filters the
// whole list. Queries of one to five characters are typed and erased again,
// so one iteration is 50 keystrokes; the counter ms_per_keystroke (printed
// with an "s" unit by the library) is the time of one keystroke in ms.
// "Full" copies every matching product (the list search() answers),
// "FilterPositions" only finds them, "Rows" stops at the eight rows the
// drop-down shows (what a keystroke on the screen runs). worst_ms is the
// slowest single keystroke seen; the main thread's whole time per key on a
// screen (the search plus the list it redraws) is screens_bench's.

#include "state/catalog/products_provider.h"

#include <benchmark/benchmark.h>

#include "support/smoke.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <random>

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
template <class Filter>
void typeAndErase(benchmark::State& state, Filter filter) {
  const QStringList words{QStringLiteral("queso"), QStringLiteral("75012"), QStringLiteral("integ"),
                          QStringLiteral("12345"), QStringLiteral("PAN D")};
  qint64 keystrokes = 0, worst = 0;
  qsizetype found = 0;
  QElapsedTimer clock;
  auto key = [&](const QString& text) {
    clock.start();
    found += filter(text);
    worst = std::max(worst, clock.nsecsElapsed());
    ++keystrokes;
  };
  for (auto _ : state) {
    for (const QString& word : words) {
      for (int n = 1; n <= 5; ++n) key(word.left(n));
      for (int n = 4; n >= 1; --n) key(word.left(n));
    }
  }
  benchmark::DoNotOptimize(found);
  state.counters["worst_ms"] = double(worst) / 1e6;
  state.counters["ms_per_keystroke"] =
      benchmark::Counter(double(keystrokes) * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
