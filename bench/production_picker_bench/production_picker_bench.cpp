// The production product picker opened offscreen over a catalogue of N
// products: time until the main thread is idle after it opens, then the time
// of single search keystrokes on screen (a broad one, a narrow one, one that
// leaves only the create row, and clearing the field again), with RSS.
// One opening is the measure, as a baker sees it.
//
//   production_picker_bench [products=10000] [--limit-mb 3000] [--limit-s 300] [--benchmark_out=FILE]
//
// A watchdog thread stops the run past the RSS or time limit (a picker that
// builds a widget per row can need gigabytes), printing where it was.

#include "base/state/provider_container.h"
#include "store/engine/app_database.h"
#include "data/schema/app_database_migrations.h"
#include "state/shell/app_database_provider.h"
#include "state/catalog/products_provider.h"
#include "ui/production/production_product_picker.h"
#include "support/bench_out.h"
#include "support/drive_task.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

void seed(AppDatabase& db, int products) {
  bench_support::drive(db.transaction([products](AppDatabase& d) {
    const char* kinds[] = {"Pan", "Queque", "Galleta", "Empanada", "Leche", "Café", "Arroz", "Queso"};
    for (int i = 1; i <= products; ++i)
      d.customStatement(QStringLiteral(
                            "INSERT INTO products (id, name, barcode, price, cost, stock) VALUES (?, ?, ?, ?, ?, ?)"),
                        SqlArgs{qint64(i), QString::fromUtf8(kinds[i % 8]) + QStringLiteral(" %1 g").arg(100 + i % 900),
                                QStringLiteral("750%1").arg(i, 10, 10, QLatin1Char('0')), 100.0 + i % 5000,
                                50.0 + i % 400, qint64(i % 40)});
    return 0;
  }));
}

double rssMb() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = f.readAll().split(' ');
  return parts.size() > 1 ? double(parts[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Runs events until nothing is left for this turn (a zero timer comes back).
void settle() {
  for (int i = 0; i < 3; ++i) {
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    while (!fired) QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

std::atomic<const char*> stage{"start"};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStringList args = app.arguments();
  args.removeFirst();
  bench_support::BenchOut out(args);
  args.prepend(app.arguments().first());
  const int products =
      args.size() > 1 && !args[1].startsWith(QLatin1String("--")) ? args[1].toInt() : bench_support::sized(10000, 40);
  const qsizetype mbAt = args.indexOf(QStringLiteral("--limit-mb"));
  const double limitMb = mbAt > 0 && mbAt + 1 < args.size() ? args[mbAt + 1].toDouble() : 3000;
  const qsizetype sAt = args.indexOf(QStringLiteral("--limit-s"));
  const int limitS = sAt > 0 && sAt + 1 < args.size() ? args[sAt + 1].toInt() : 300;

  std::thread([limitMb, limitS] {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const double mb = rssMb();
      const auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
      if (mb > limitMb || s > limitS) {
        std::printf("stopped during %s: %.0f MB after %lld s\n", stage.load(), mb, (long long)s);
        std::fflush(stdout);
        _exit(2);
      }
    }
  }).detach();

  QTemporaryDir dir;
  {
    AppDatabase db(dir.path(), AppDatabaseMigrations::migrationStrategy(QStringLiteral("715320")));
    seed(db, products);
  }
  const QString path = dir.path();
  ProviderContainer container({appDatabaseProvider.overrideWith([path](Ref&) {
    return std::make_unique<AppDatabase>(path, AppDatabaseMigrations::migrationStrategy(QStringLiteral("715320")));
  })});
  Ref ref = container.ref();
  ref.read(productsProvider);
  while (ref.read(productsProvider).state().size() != products)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  settle();
  std::printf("catalogue: %d products, RSS %.0f MB\n", products, rssMb());

  stage = "opening";
  QElapsedTimer t;
  t.start();
  auto picker = std::make_unique<ProductionProductPicker>(ref, QSet<qint64>{1, 2, 3});
  picker->show();
  settle();
  const double openMs = double(t.nsecsElapsed()) / 1e6;
  std::printf("picker open: idle after %.1f ms, RSS %.0f MB\n", openMs, rssMb());
  out.add(QStringLiteral("picker_open"), {{"idle_ms", openMs}, {"rss_mb", rssMb()}});

  const auto key = [&](const char* label, auto press) {
    QElapsedTimer k;
    k.start();
    press();
    settle();
    const double ms = double(k.nsecsElapsed()) / 1e6;
    const double mb = rssMb();
    const qsizetype rows = picker->rowTexts().size();
    std::printf("key %-28s %8.1f ms, %6lld rows, RSS %.0f MB\n", label, ms, (long long)rows, mb);
    out.add(QStringLiteral("key ") + QString::fromUtf8(label),
            {{"key_ms", ms}, {"rows", double(rows)}, {"rss_mb", mb}});
  };
  stage = "typing";
  key("'a' (broad)", [&] { QTest::keyClick(picker->searchField(), 'a'); });
  key("'n' (\"an\")", [&] { QTest::keyClick(picker->searchField(), 'n'); });
  key("'z' (only the create row)", [&] { QTest::keyClick(picker->searchField(), 'z'); });
  key("clear (all again)", [&] { picker->searchField()->clear(); });
  key("'7' (ids and names)", [&] { QTest::keyClick(picker->searchField(), '7'); });
  return out.write("production_picker_bench") ? 0 : 1;
}
