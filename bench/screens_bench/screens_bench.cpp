// Every list screen of the shop's data opened in the real interface
// (offscreen) on a generated shop, as a user opens it from the menu:
//   idle_ms     from the navigation to the last busy moment of the main thread
//               or of the database worker before 300 ms of quiet on both (a
//               screen whose figures are still being read is not idle)
//   block_ms    the longest single block of the main thread in that time
//   key_ms      typing "pan" in the screen's search field, one key at a time:
//               the slowest key from the key press to quiet again ("-": no
//               search field), waiting for the worker likewise
//   rss_mb      resident memory once the screen is idle (and the peak so far)
// A block is a gap of more than 8 ms between ticks of a 1 ms timer; the worker
// is busy while an empty unit sent to it every 5 ms takes more than 8 ms to
// come back (units run one at a time, in arrival order).
//
//   QT_QPA_PLATFORM=offscreen screens_bench [--sizes 10000x100000,...]
//       [--screens /productos,/clientes,...] [--shops DIR] [--seed N] [--max-rss-mb N]
//       [--benchmark_out=FILE]
//
// --sizes: products x invoices per shop, default 10000x100000; the full run is
//          1000x100000,10000x100000,100000x100000,100000x1000000.
// --shops: keeps the generated shops in DIR and reuses them on later runs
//          (delete them after changing the generator).
// Each shop is a year of sales (dbtool generate's data, seed 47). The table
// goes to standard error, line by line (the program's own log lines go to
// standard output): `screens_bench 2>table.txt >/dev/null`. A screen that still
// builds a widget per row can hold the thread for minutes on a big shop; leave
// it out with --screens. Past --max-rss-mb (default 3000) the run stops with
// the screen it was on: the machine is shared.

#include "base/async/detach.h"
#include "base/state/provider_container.h"
#include "ui/shell/app_router.h"
#include "store/engine/app_database.h"
#include "data/schema/app_database_migrations.h"
#include "testsupport/seeds/big_shop_seed.h"
#include "data/access/default_permissions.h"
#include "state/shell/app_database_provider.h"
#include "state/access/auth_provider.h"
#include "ui/shell/app_root_view.h"

#include "support/bench_out.h"
#include "support/drive_task.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

const QStringList kScreens = {
    QStringLiteral("/productos"),
    QStringLiteral("/ventas"),
    QStringLiteral("/inicio"),
    QStringLiteral("/clientes"),
    QStringLiteral("/cuentas-por-cobrar"),
    QStringLiteral("/reports?report=inventario"),
    QStringLiteral("/reports?report=kardex"),
    QStringLiteral("/reports?report=utilidad"),
    QStringLiteral("/reports?report=productos"),
    QStringLiteral("/caja/hoy"),
    QStringLiteral("/caja/cierres-anteriores"),
    QStringLiteral("/planilla/empleados"),
    QStringLiteral("/planilla/historial"),
    QStringLiteral("/planilla/vales"),
    QStringLiteral("/produccion"),
    QStringLiteral("/ajustes/usuarios"),
};

// The administrator with every permission, without a password check.
class BenchAuthBackend : public AuthBackend {
public:
  BenchAuthBackend() {
    user_.id = 1;
    user_.username = QStringLiteral("admin");
    user_.isActive = true;
  }
  QCoro::Task<AuthResult> login(QString, QString) override { co_return AuthResult::ok(user_); }
  QCoro::Task<std::vector<UserModel>> getAllUsers() override {
    std::vector<UserModel> users{user_};
    co_return users;
  }
  QCoro::Task<QStringList> getEffectivePermissions(qint64) override {
    QStringList keys;
    for (const DefaultPermission& p : defaultPermissions()) keys << p.key;
    co_return keys;
  }

private:
  UserModel user_;
};

double residentMb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}

struct Quiet {
  double busyUntilMs = 0;  // the last busy moment, from the start
  double longestMs = 0;    // of the main thread
};

// One empty unit's trip to the worker and back.
struct Probe {
  bool inFlight = false;
  double sentMs = 0, backMs = 0;
};

QCoro::Task<void> probeWorker(AppDatabase* db, std::shared_ptr<Probe> probe, const QElapsedTimer* clock) {
  auto unit = db->run([](AppDatabase&) { return 0; });
  co_await std::move(unit);
  probe->backMs = double(clock->nsecsElapsed()) / 1e6;
  probe->inFlight = false;
}

AppDatabase* gDatabase = nullptr;

// How long both threads stay quiet before a screen counts as idle.
const double kQuietMs = bench_support::sized(300.0, 30.0);

// Runs the loop until 300 ms pass without a block of the main thread or a
// busy worker (or 60 s); `start` is when the action began, `syncMs` what the
// action itself held the thread.
Quiet waitForQuiet(const QElapsedTimer& start, double syncMs) {
  Quiet q;
  q.busyUntilMs = double(start.nsecsElapsed()) / 1e6;
  q.longestMs = syncMs;
  QEventLoop loop;
  QTimer tick;
  tick.setInterval(1);
  double last = q.busyUntilMs;
  auto probe = std::make_shared<Probe>();
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    const double now = double(start.nsecsElapsed()) / 1e6;
    const double gap = now - last;
    last = now;
    if (gap > 8) {
      q.longestMs = std::max(q.longestMs, gap);
      q.busyUntilMs = now;
    }
    if (gDatabase && !probe->inFlight) {
      if (probe->backMs > 0 && probe->backMs - probe->sentMs > 8)
        q.busyUntilMs = std::max(q.busyUntilMs, probe->backMs);
      if (now - probe->sentMs >= 5) {
        probe->inFlight = true;
        probe->sentMs = now;
        probe->backMs = 0;
        detach(probeWorker(gDatabase, probe, &start), QStringLiteral("screens_bench::probe"));
      }
    }
    if ((now - q.busyUntilMs >= kQuietMs && !probe->inFlight) || now > 60000) loop.quit();
  });
  tick.start();
  loop.exec();
  // A probe still out keeps the clock and the probe alive until it is back.
  while (probe->inFlight) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return q;
}

QLineEdit* searchField(QWidget* root) {
  QLineEdit* best = nullptr;
  for (QLineEdit* e : root->findChildren<QLineEdit*>()) {
    if (!e->isVisible() || !e->isEnabled() || e->isReadOnly()) continue;
    if (e->placeholderText().contains(QStringLiteral("Buscar"), Qt::CaseInsensitive)) return e;
    if (!best) best = e;
  }
  return best;
}

struct Size {
  int products;
  int invoices;
  QString name() const { return QStringLiteral("shop_%1p_%2i").arg(products).arg(invoices); }
};

QString prepareShop(const Size& size, const QString& shopsDir, QTemporaryDir& temp, quint64 seed) {
  const QString dir = shopsDir.isEmpty() ? temp.path() : QDir(shopsDir).filePath(size.name());
  if (QFile::exists(QDir(dir).filePath(QString::fromLatin1(AppDatabase::kFileName)))) return dir;
  QDir().mkpath(dir);
  QElapsedTimer t;
  t.start();
  AppDatabase db(dir, AppDatabaseMigrations::migrationStrategy(QStringLiteral("482913")));
  BigShopOptions o;
  o.seed = seed;
  o.products = size.products;
  o.invoices = size.invoices;
  o.customers = std::max(500, size.products / 5);
  bench_support::drive(db.run([o](AppDatabase& d) {
    fillBigShop(d.connectionHandle(), o);
    return 0;
  }));
  std::fprintf(stderr, "generated %s in %.1f s\n", qPrintable(size.name()), double(t.elapsed()) / 1000);
  return dir;
}

QByteArray gCurrentScreen;

// Watches the resident memory from its own thread, since a screen that builds
// a widget per row holds the main thread while it grows.
void watchMemory(double limitMb) {
  std::thread([limitMb] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      if (residentMb("VmRSS:") > limitMb) {
        std::fprintf(stderr, "screens_bench: %s passed %.0f MB resident; stopped\n", gCurrentScreen.constData(),
                     limitMb);
        _exit(3);
      }
    }
  }).detach();
}

void settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  bench_support::BenchOut out(args);
  QString sizesArg = bench_support::sized(QStringLiteral("10000x100000"), QStringLiteral("40x200")), shopsDir;
  QStringList screens = kScreens;
  quint64 seed = 47;
  double maxRss = 3000;
  for (int i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--sizes"))
      sizesArg = args[i + 1];
    else if (args[i] == QLatin1String("--screens"))
      screens = args[i + 1].split(QLatin1Char(','), Qt::SkipEmptyParts);
    else if (args[i] == QLatin1String("--shops"))
      shopsDir = args[i + 1];
    else if (args[i] == QLatin1String("--seed"))
      seed = args[i + 1].toULongLong();
    else if (args[i] == QLatin1String("--max-rss-mb"))
      maxRss = args[i + 1].toDouble();
    else {
      std::fprintf(
          stderr,
          "usage: screens_bench [--sizes PxI,...] [--screens /a,/b] [--shops DIR] [--seed N] [--max-rss-mb N]\n");
      return 2;
    }
  }
  watchMemory(maxRss);
  if (args.size() % 2) {
    std::fprintf(
        stderr, "usage: screens_bench [--sizes PxI,...] [--screens /a,/b] [--shops DIR] [--seed N] [--max-rss-mb N]\n");
    return 2;
  }

  std::fprintf(stderr, "%-9s %-9s %-30s %9s %9s %9s %9s %9s\n", "products", "invoices", "screen", "idle_ms", "block_ms",
               "key_ms", "rss_mb", "peak_mb");
  for (const QString& sizeText : sizesArg.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QStringList parts = sizeText.split(QLatin1Char('x'));
    if (parts.size() != 2) {
      std::fprintf(stderr, "screens_bench: bad size %s\n", qPrintable(sizeText));
      return 2;
    }
    const Size size{parts[0].toInt(), parts[1].toInt()};
    QTemporaryDir temp;
    const QString dir = prepareShop(size, shopsDir, temp, seed);

    ProviderContainer container(std::vector<ProviderOverride>{
        appDatabaseProvider.overrideWith([dir](Ref&) {
          return std::make_unique<AppDatabase>(dir, AppDatabaseMigrations::migrationStrategy(QString()));
        }),
        authBackendProvider.overrideWith([](Ref&) { return std::make_unique<BenchAuthBackend>(); })});
    gDatabase = &container.ref().read(appDatabaseProvider);
    AuthNotifier& auth = container.ref().read(authProvider);
    detach(auth.login(QStringLiteral("admin"), QStringLiteral("bench")), QStringLiteral("screens_bench::signIn"));
    QElapsedTimer wait;
    wait.start();
    while (!auth.state().currentUser && wait.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    AppRootView root(container.ref(), QStringLiteral("/inicio"));
    root.resize(1366, 768);
    root.show();
    settle(200);
    {
      QElapsedTimer t;
      t.start();
      waitForQuiet(t, 0);
    }
    for (const QString& screen : screens) {
      gCurrentScreen = screen.toUtf8();
      QElapsedTimer t;
      t.start();
      root.router()->go(screen);
      const Quiet opened = waitForQuiet(t, double(t.nsecsElapsed()) / 1e6);
      QString keyText = QStringLiteral("-");
      if (QLineEdit* field = searchField(&root)) {
        field->setFocus();
        double worst = 0;
        for (const QChar c : QStringLiteral("pan")) {
          QElapsedTimer k;
          k.start();
          QTest::keyClick(field, c.toLatin1());
          const Quiet typed = waitForQuiet(k, double(k.nsecsElapsed()) / 1e6);
          worst = std::max(worst, typed.busyUntilMs);
        }
        field->clear();
        QElapsedTimer c;
        c.start();
        waitForQuiet(c, 0);
        keyText = QString::number(worst, 'f', 1);
      }
      std::fprintf(stderr, "%-9d %-9d %-30s %9.1f %9.1f %9s %9.1f %9.1f\n", size.products, size.invoices,
                   qPrintable(screen), opened.busyUntilMs, opened.longestMs, qPrintable(keyText), residentMb("VmRSS:"),
                   residentMb("VmHWM:"));
      std::fflush(stderr);
      out.add(QStringLiteral("%1/%2").arg(size.name(), screen),
              {{"products", size.products},
               {"invoices", size.invoices},
               {"idle_ms", opened.busyUntilMs},
               {"block_ms", opened.longestMs},
               {"key_ms", keyText == QLatin1String("-") ? -1.0 : keyText.toDouble()},
               {"rss_mb", residentMb("VmRSS:")},
               {"peak_mb", residentMb("VmHWM:")}});
    }
    root.router()->go(QStringLiteral("/inicio"));
    settle(200);
    gDatabase = nullptr;
  }
  return out.write("screens_bench") ? 0 : 1;
}
