// The application's start-up, in process and offscreen, as the host runs it:
// the host's window and native services, AppStartup on the host's view, the
// splash, the dashboard and the sign-in over it. Measured from start() to
//   splash_ms   the splash's first paint
//   home_ms     the dashboard's first paint
//   signin_ms   the sign-in's first frame (its route's first paint: the popup
//               enters from nothing, so its card shows one frame later)
//   card_ms     the sign-in card's first paint
//   own_ms      signin_ms less the fixed waits on the way (the splash's two
//               pauses and the dashboard's delay before the sign-in, 1.15 s):
//               what the program itself takes
// Two data folders: a fresh one (the first start of an installation: the
// database is created) and a generated shop (10,000 products and 100,000
// invoices by default, as screens_bench makes it). "cold" is the first start-up
// of a process (fonts, styles and code not yet loaded), "warm" the ones after
// it in the same process: each process is a child of this one, so every cold
// figure is a real first start. Last, "floor": a bare Qt program (startup_floor)
// from exec to its first paint, what any program pays before its own code runs.
// The update check and the version report are answered at once (they go to
// the network, which is not the program's time).
//
//   QT_QPA_PLATFORM=offscreen startup_bench [--processes N] [--warm N] [--size PxI] [--shops DIR]
//       [--benchmark_out=FILE]

#include "base/async/detach.h"
#include "data/schema/app_database_migrations.h"
#include "store/engine/app_database.h"
#include "testsupport/seeds/big_shop_seed.h"
#include "ui/access/login_dialog.h"
#include "ui/dashboard/home_screen.h"
#include "ui/shell/route.h"
#include "ui/shell/splash_screen.h"
#include "ui/shell/startup/app_startup.h"

#include "register_plugins.h"

#include <engine/binary_messenger.h>
#include <engine/plugin_registry.h>

#include "support/bench_out.h"
#include "support/drive_task.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kFixedWaitsMs = 2 * SplashScreen::kPauseMs + HomeScreen::kSignInDelayMs;

struct Figures {
  double splash = -1, home = -1, signin = -1, card = -1;
  double own() const { return signin - kFixedWaitsMs; }
};

// Notes the first paint of each milestone.
class PaintWatch : public QObject {
public:
  explicit PaintWatch(const QElapsedTimer* clock) : clock_(clock) {}
  Figures figures;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    const double now = double(clock_->nsecsElapsed()) / 1e6;
    auto note = [now](double& at) {
      if (at < 0) at = now;
    };
    if (qobject_cast<SplashScreen*>(watched)) {
      note(figures.splash);
    } else if (qobject_cast<HomeScreen*>(watched)) {
      note(figures.home);
    } else if (auto* route = qobject_cast<PopupRoute*>(watched)) {
      if (route->name() == QLatin1String("login")) note(figures.signin);
    } else if (qobject_cast<LoginDialog*>(watched)) {
      note(figures.card);
    }
    return false;
  }

private:
  const QElapsedTimer* clock_;
};

// Runs the event loop, sleeping between events as the program's own loop does
// (a loop that spins takes the processor from the start-up's threads), until
// `done` answers true or `ms` have passed.
template <typename Done>
void runLoopUntil(int ms, Done done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  poll.start(1);
  if (!done()) loop.exec();
}

void settle(int ms) {
  runLoopUntil(ms, [] { return false; });
}

QCoro::Task<std::optional<AvailableUpdate>> noUpdate() { co_return std::nullopt; }
QCoro::Task<void> noReport(QString) { co_return; }

// One start-up on `documents` (the data folder) up to the sign-in's card.
Figures startOnce(const QString& documents, const QString& support) {
  qputenv("TALLORA_DOCUMENTS_DIR", documents.toLocal8Bit());
  qputenv("TALLORA_SUPPORT_DIR", support.toLocal8Bit());
  // The host's window, view and services, as its main() makes them.
  auto window = std::make_unique<QMainWindow>();
  auto* view = new QWidget;
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  window->setCentralWidget(view);
  window->setGeometry(240, 160, 800, 600);
  engine::EngineMessenger messenger;
  engine::PluginRegistry registry(&messenger.hostSide(), view);
  RegisterGeneratedPlugins(&registry);
  window->show();
  settle(50);

  QElapsedTimer clock;
  PaintWatch watch(&clock);
  qApp->installEventFilter(&watch);
  StartupOptions options;
  options.view = view;
  options.messenger = &messenger.appSide();
  options.overrides.push_back(splashPortProvider.overrideWith([](Ref&) {
    SplashPort port = SplashPort::production();
    port.findUpdate = [](Ref) { return noUpdate(); };
    port.reportVersion = [](Ref, QString id) { return noReport(std::move(id)); };
    return port;
  }));
  auto startup = std::make_unique<AppStartup>(std::move(options));
  clock.start();
  startup->start();
  runLoopUntil(30'000, [&watch] { return watch.figures.card >= 0; });
  qApp->removeEventFilter(&watch);
  if (watch.figures.card < 0) std::fprintf(stderr, "startup_bench: no sign-in within 30 s\n");
  // What the start-up left running ends before its objects go.
  settle(bench_support::sized(300, 100));
  startup.reset();
  settle(20);
  window.reset();
  registry.clearRegistrars();
  return watch.figures;
}

QString prepareShop(int products, int invoices, const QString& shopsDir, const QString& temp) {
  const QString name = QStringLiteral("shop_%1p_%2i").arg(products).arg(invoices);
  const QString dir = shopsDir.isEmpty() ? QDir(temp).filePath(name) : QDir(shopsDir).filePath(name);
  if (QFile::exists(QDir(dir).filePath(QString::fromLatin1(AppDatabase::kFileName)))) return dir;
  QDir().mkpath(dir);
  QElapsedTimer t;
  t.start();
  AppDatabase db(dir, AppDatabaseMigrations::migrationStrategy(QStringLiteral("482913")));
  BigShopOptions o;
  o.seed = 47;
  o.products = products;
  o.invoices = invoices;
  o.customers = std::max(500, products / 5);
  bench_support::drive(db.run([o](AppDatabase& d) {
    fillBigShop(d.connectionHandle(), o);
    return 0;
  }));
  std::fprintf(stderr, "generated %s in %.1f s\n", qPrintable(name), double(t.elapsed()) / 1000);
  return dir;
}

// The child: one cold start-up and `warm` more, one line each in `outFile`
// ("cold|warm splash home signin card").
int runChild(const QString& data, int warm, const QString& outFile) {
  QTemporaryDir temp;
  QFile out(outFile);
  if (!temp.isValid() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  for (int round = 0; round <= warm; ++round) {
    // "fresh": a new data folder each time; else the shop's, kept.
    const QString documents =
        data == QLatin1String("fresh") ? QDir(temp.path()).filePath(QStringLiteral("data%1").arg(round)) : data;
    const Figures f = startOnce(documents, QDir(temp.path()).filePath(QStringLiteral("support%1").arg(round)));
    if (f.card < 0) return 1;
    out.write(QStringLiteral("%1 %2 %3 %4 %5\n")
                  .arg(round == 0 ? QStringLiteral("cold") : QStringLiteral("warm"))
                  .arg(f.splash)
                  .arg(f.home)
                  .arg(f.signin)
                  .arg(f.card)
                  .toUtf8());
  }
  return 0;
}

// The clock the floor program prints (steady_clock is the system's monotonic clock).
double monotonicMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  bench_support::BenchOut out(args);
  if (args.size() == 4 && args[0] == QLatin1String("--child")) return runChild(args[1], args[2].toInt(), args[3]);

  int processes = bench_support::sized(5, 1);
  int warm = bench_support::sized(3, 1);
  QString size = bench_support::sized(QStringLiteral("10000x100000"), QStringLiteral("40x200"));
  QString shopsDir;
  for (int i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--processes"))
      processes = std::max(1, args[i + 1].toInt());
    else if (args[i] == QLatin1String("--warm"))
      warm = std::max(0, args[i + 1].toInt());
    else if (args[i] == QLatin1String("--size"))
      size = args[i + 1];
    else if (args[i] == QLatin1String("--shops"))
      shopsDir = args[i + 1];
    else
      args.append(QString());  // odd: the usage below
  }
  const QStringList sizes = size.split(QLatin1Char('x'));
  if (args.size() % 2 || sizes.size() != 2) {
    std::fprintf(stderr, "usage: startup_bench [--processes N] [--warm N] [--size PxI] [--shops DIR]\n");
    return 2;
  }
  QTemporaryDir temp;
  const QString shop = prepareShop(sizes[0].toInt(), sizes[1].toInt(), shopsDir, temp.path());

  std::printf("start-up to the sign-in, %d processes, 1 cold + %d warm start-ups each; fixed waits %d ms\n", processes,
              warm, kFixedWaitsMs);
  std::printf("%-6s %-5s %10s %10s %10s %10s %10s %10s\n", "data", "run", "splash_ms", "home_ms", "signin_ms",
              "card_ms", "own_ms", "own_spread");
  bool failed = false;
  for (const QString& data : {QStringLiteral("fresh"), shop}) {
    const QString label = data == QLatin1String("fresh") ? QStringLiteral("fresh") : QStringLiteral("shop");
    std::vector<Figures> cold, warmRuns;
    for (int p = 0; p < processes; ++p) {
      const QString file = QDir(temp.path()).filePath(QStringLiteral("child.txt"));
      QProcess child;
      child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      child.setStandardOutputFile(QProcess::nullDevice());  // the program's own log lines
      child.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child"), data, QString::number(warm), file});
      if (!child.waitForFinished(300'000) || child.exitCode() != 0) {
        std::fprintf(stderr, "startup_bench: a start-up on %s failed\n", qPrintable(label));
        failed = true;
        break;
      }
      QFile lines(file);
      if (!lines.open(QIODevice::ReadOnly)) continue;
      for (const QByteArray& line : lines.readAll().split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.size() != 5) continue;
        const Figures f{w[1].toDouble(), w[2].toDouble(), w[3].toDouble(), w[4].toDouble()};
        (w[0] == "cold" ? cold : warmRuns).push_back(f);
      }
    }
    for (const auto& [run, runs] :
         {std::pair{QStringLiteral("cold"), &cold}, std::pair{QStringLiteral("warm"), &warmRuns}}) {
      if (runs->empty()) continue;
      auto pick = [runs](double (*of)(const Figures&)) {
        std::vector<double> v;
        for (const Figures& f : *runs) v.push_back(of(f));
        return v;
      };
      const std::vector<double> own = pick([](const Figures& f) { return f.own(); });
      const double spread = *std::max_element(own.begin(), own.end()) - *std::min_element(own.begin(), own.end());
      const double splash = median(pick([](const Figures& f) { return f.splash; }));
      const double home = median(pick([](const Figures& f) { return f.home; }));
      const double signin = median(pick([](const Figures& f) { return f.signin; }));
      const double card = median(pick([](const Figures& f) { return f.card; }));
      std::printf("%-6s %-5s %10.1f %10.1f %10.1f %10.1f %10.1f %10.1f\n", qPrintable(label), qPrintable(run), splash,
                  home, signin, card, median(own), spread);
      std::fflush(stdout);
      out.add(label + QLatin1Char('/') + run, {{"runs", double(runs->size())},
                                               {"splash_ms", splash},
                                               {"home_ms", home},
                                               {"signin_ms", signin},
                                               {"card_ms", card},
                                               {"own_ms", median(own)},
                                               {"own_min_ms", *std::min_element(own.begin(), own.end())},
                                               {"own_max_ms", *std::max_element(own.begin(), own.end())}});
    }
  }
  // The floor: a bare Qt program started the same way, exec → its first paint.
  const QString floorProgram = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("startup_floor"));
  std::vector<double> floor;
  for (int p = 0; p < processes && QFile::exists(floorProgram); ++p) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double started = monotonicMs();
    child.start(floorProgram, {});
    if (!child.waitForFinished(60'000) || child.exitCode() != 0) break;
    bool ok = false;
    const double painted = child.readAllStandardOutput().trimmed().toDouble(&ok);
    if (ok) floor.push_back(painted - started);
  }
  if (!floor.empty()) {
    std::printf("floor: a bare Qt window, exec to its first paint: %.1f ms (median of %zu processes)\n", median(floor),
                floor.size());
    out.add(QStringLiteral("floor/cold"), {{"runs", double(floor.size())}, {"first_paint_ms", median(floor)}});
  }
  return out.write("startup_bench") && !failed ? 0 : 1;
}
