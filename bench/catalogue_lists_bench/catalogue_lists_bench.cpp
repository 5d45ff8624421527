// The catalogue's long lists opened offscreen over a generated shop: the
// products page (time until the main thread is idle, the worst and mean time
// of a search keystroke on screen), the stock report and the kardex (time
// until the list shows). Not a Google Benchmark loop: one opening is the
// measure, as a cashier sees it.
//
//   catalogue_lists_bench [products=1000] [movements=20000] [--skip-products] [--png DIR]
//       [--benchmark_out=FILE]
//
// With --png the kardex as shown is saved to DIR/kardex.png. A list that does
// not show within two minutes fails the run.

#include "base/state/provider_container.h"
#include "store/engine/app_database.h"
#include "data/schema/app_database_migrations.h"
#include "state/shell/app_database_provider.h"
#include "state/catalog/products_provider.h"
#include "ui/catalog/products_screen.h"
#include "ui/reports/inventory_stock_panel.h"
#include "ui/reports/kardex_panel.h"
#include "ui/reports/report_panel_widgets.h"
#include "support/bench_out.h"
#include "support/drive_task.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

void seed(AppDatabase& db, int products, int movements) {
  bench_support::drive(db.transaction([products, movements](AppDatabase& d) {
    const char* kinds[] = {"Pan", "Queque", "Galleta", "Empanada", "Leche", "Café", "Arroz", "Queso"};
    d.customStatement(QStringLiteral("INSERT OR IGNORE INTO categories (id, name) VALUES (1, 'Panadería')"));
    for (int i = 1; i <= products; ++i)
      d.customStatement(QStringLiteral("INSERT INTO products (id, name, category_id, barcode, price, cost, stock) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        SqlArgs{qint64(i), QString::fromUtf8(kinds[i % 8]) + QStringLiteral(" %1 g").arg(100 + i % 900),
                                i % 3 ? SqlValue(qint64(1)) : SqlValue(),
                                QStringLiteral("750%1").arg(i, 10, 10, QLatin1Char('0')), 100.0 + i % 5000,
                                50.0 + i % 400, qint64(i % 40 - 2)});
    const qint64 start = 1767225600;  // 2026-01-01
    for (int i = 0; i < movements; ++i)
      d.customStatement(QStringLiteral("INSERT INTO stock_movements (product_id, type, quantity, previous_stock, "
                                       "new_stock, created_at) VALUES (?, 'sale', 1, 10, 9, ?)"),
                        SqlArgs{qint64(1 + i % std::max(1, products)), start + qint64(i) * 60});
    return 0;
  }));
}

// Runs events until nothing is left for this turn (a zero timer comes back).
void settle() {
  for (int i = 0; i < 3; ++i) {
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    while (!fired) QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

// Milliseconds until `done` holds; a list that never shows ends the run.
template <class Done>
double until(const char* what, Done done, int limitMs = 120000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) {
      std::fprintf(stderr, "catalogue_lists_bench: %s not shown after %d s\n", what, limitMs / 1000);
      std::exit(1);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  settle();
  return double(t.nsecsElapsed()) / 1e6;
}

// The numbers among the arguments, in order.
QList<int> counts(const QStringList& args) {
  QList<int> out;
  for (const QString& a : args) {
    bool ok = false;
    const int n = a.toInt(&ok);
    if (ok && n >= 0) out << n;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  bench_support::BenchOut out(args);
  const qsizetype pngAt = args.indexOf(QStringLiteral("--png"));
  const QString pngDir = pngAt >= 0 && pngAt + 1 < args.size() ? args.takeAt(pngAt + 1) : QString();
  const QList<int> sizes = counts(args);
  const int products = sizes.value(0, bench_support::sized(1000, 40));
  const int movements = sizes.value(1, bench_support::sized(20000, 200));
  const bool skipProducts = args.contains(QStringLiteral("--skip-products"));
  QTemporaryDir dir;
  {
    AppDatabase db(dir.path(), AppDatabaseMigrations::migrationStrategy(QStringLiteral("715320")));
    seed(db, products, movements);
  }
  const QString path = dir.path();
  ProviderContainer container({appDatabaseProvider.overrideWith([path](Ref&) {
    return std::make_unique<AppDatabase>(path, AppDatabaseMigrations::migrationStrategy(QStringLiteral("715320")));
  })});
  Ref ref = container.ref();
  ref.read(productsProvider);
  until("the catalogue", [&] { return ref.read(productsProvider).state().size() == products; });
  std::printf("shop: %d products, %d movements\n", products, movements);

  if (!skipProducts) {
    QElapsedTimer t;
    t.start();
    auto screen = std::make_unique<catalogue::ProductsScreen>(ref);
    screen->resize(1366, 768);
    screen->show();
    settle();
    const double openMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("products page: idle after %.1f ms\n", openMs);
    double worst = 0, total = 0;
    int keys = 0;
    for (const char* word : {"pan", "750", "que"}) {
      for (int n = 0; n < 3; ++n, ++keys) {
        QElapsedTimer k;
        k.start();
        QTest::keyClick(screen->searchField(), word[n]);
        settle();
        const double ms = double(k.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        total += ms;
      }
      for (int n = 0; n < 3; ++n, ++keys) {
        QElapsedTimer k;
        k.start();
        QTest::keyClick(screen->searchField(), Qt::Key_Backspace);
        settle();
        const double ms = double(k.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        total += ms;
      }
    }
    std::printf("products search: %d keys, mean %.1f ms, worst %.1f ms\n", keys, total / keys, worst);
    out.add(QStringLiteral("products_page"),
            {{"idle_ms", openMs}, {"key_mean_ms", total / keys}, {"key_worst_ms", worst}});
  }
  {
    QElapsedTimer t;
    t.start();
    auto panel = std::make_unique<InventoryStockPanel>(ref);
    panel->resize(1000, 768);
    panel->show();
    // An empty shop's report shows its "no products" text and nothing to print.
    const double ms = until("the stock report", [&] {
      return panel->actions()->printButton()->isEnabled() || (products == 0 && panel->report()->content());
    });
    std::printf("stock report: shown after %.1f ms\n", ms);
    out.add(QStringLiteral("stock_report"), {{"shown_ms", ms}});
  }
  {
    QElapsedTimer t;
    t.start();
    auto panel = std::make_unique<KardexPanel>(ref);
    panel->resize(1000, 768);
    panel->show();
    const double ms = until("the kardex", [&] { return panel->report()->content() != nullptr; });
    std::printf("kardex: shown after %.1f ms\n", ms);
    out.add(QStringLiteral("kardex"), {{"shown_ms", ms}});
    if (!pngDir.isEmpty()) panel->grab().save(pngDir + QStringLiteral("/kardex.png"));
  }
  return out.write("catalogue_lists_bench") ? 0 : 1;
}
