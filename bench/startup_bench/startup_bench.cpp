// The application's cold start, timed from exec on a display, beside a bare Qt
// window started the same way in the same run.
//
// Each start-up is a child process (this program with --child) that does what
// the host's main() does: the QApplication, the host's window, its native
// services, then AppStartup on the host's view at the next turn of the loop;
// the splash, the dashboard and the sign-in over it. The bench reads the
// monotonic clock just before it starts the child; the child reports the
// clock at each first paint, so every figure counts from exec:
//   splash_ms   the splash's first paint
//   home_ms     the dashboard's first paint
//   signin_ms   the sign-in's first frame (its route's first paint: the popup
//               enters from nothing, so its card shows one frame later)
//   card_ms     the sign-in card's first paint
//   own_ms      signin_ms less the fixed waits on the way (the splash's two
//               pauses and the dashboard's delay before the sign-in, 1.15 s)
//   cpu_ms      the child's main-thread processor time up to the sign-in's
//               first frame
// The child links the application where the real program loads libApp.so at
// its first turn of the loop: the same code, mapped at exec instead.
//
// The floor (startup_floor): a bare Qt widgets program, a window of the host's
// size with one label, from exec to its label's first paint. It leaves out
// everything that is the program's: the application's code and its loading,
// the native services, the data, the fonts and styles of the theme, the splash,
// the dashboard, the sign-in and the fixed waits. It runs before each start-up
// of the program, alternately, so both see the same load:
//   floor_ms    its first paint from exec (median)
//   share_ms    own_ms less the floor_ms of the run just before it (median of
//               those pairs): what the program takes beyond any Qt window
// Two data folders: a fresh one (the first start of an installation: the
// database is created) and a generated shop (10,000 products and 100,000
// invoices by default, as screens_bench makes it). The update check and the
// version report are answered at once (they go to the network, which is not
// the program's time).
//
// The display: DISPLAY when set, else an Xvfb of its own (1920 × 1080) for the
// run. Without either a measurement is skipped; the smoke run (ctest's
// bench-smoke) then runs the children offscreen, whose figures are from exec
// but with no display server to draw on.
//
//   startup_bench [--processes N] [--size PxI] [--shops DIR] [--benchmark_out=FILE]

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
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kFixedWaitsMs = 2 * SplashScreen::kPauseMs + HomeScreen::kSignInDelayMs;

// The system's monotonic clock (steady_clock), the same in every process.
double monotonicMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Figures {
  double start = -1, splash = -1, home = -1, signin = -1, card = -1, cpu = -1;
};

// Notes the monotonic clock at the first paint of each milestone; ends `loop`
// at the card's.
class PaintWatch : public QObject {
public:
  explicit PaintWatch(QEventLoop* loop) : loop_(loop) {}
  Figures figures;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    const double now = monotonicMs();
    auto note = [now](double& at) {
      if (at < 0) at = now;
    };
    if (qobject_cast<SplashScreen*>(watched)) {
      note(figures.splash);
    } else if (qobject_cast<HomeScreen*>(watched)) {
      note(figures.home);
    } else if (auto* route = qobject_cast<PopupRoute*>(watched)) {
      if (route->name() == QLatin1String("login") && figures.signin < 0) {
        note(figures.signin);
        figures.cpu = threadCpuMs();
      }
    } else if (qobject_cast<LoginDialog*>(watched) && figures.card < 0) {
      note(figures.card);
      loop_->quit();
    }
    return false;
  }

private:
  QEventLoop* loop_;
};

// Runs the event loop for `ms`.
void settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QCoro::Task<std::optional<AvailableUpdate>> noUpdate() { co_return std::nullopt; }
QCoro::Task<void> noReport(QString) { co_return; }

// The child: one cold start-up on `documents`, up to the sign-in's card; one
// line in `outFile` ("start splash home signin card cpu").
int runChild(const QString& documents, const QString& support, const QString& outFile) {
  qputenv("TALLORA_DOCUMENTS_DIR", documents.toLocal8Bit());
  qputenv("TALLORA_SUPPORT_DIR", support.toLocal8Bit());
  QEventLoop loop;
  PaintWatch watch(&loop);
  qApp->installEventFilter(&watch);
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
  // The host's view loads the application at the loop's first turn, asked
  // for before the services register.
  QTimer::singleShot(0, startup.get(), [&startup, &watch] {
    watch.figures.start = monotonicMs();
    startup->start();
  });
  RegisterGeneratedPlugins(&registry);
  window->show();
  // No polling while it runs: the watch ends the loop.
  QTimer::singleShot(120'000, &loop, &QEventLoop::quit);
  loop.exec();
  qApp->removeEventFilter(&watch);
  const Figures f = watch.figures;
  if (f.card < 0) std::fprintf(stderr, "startup_bench: no sign-in within 120 s\n");
  // What the start-up left running ends before its objects go.
  settle(bench_support::sized(300, 100));
  startup.reset();
  settle(20);
  window.reset();
  registry.clearRegistrars();

  QFile out(outFile);
  if (f.card < 0 || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  out.write(QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                .arg(f.start, 0, 'f', 3)
                .arg(f.splash, 0, 'f', 3)
                .arg(f.home, 0, 'f', 3)
                .arg(f.signin, 0, 'f', 3)
                .arg(f.card, 0, 'f', 3)
                .arg(f.cpu, 0, 'f', 3)
                .toUtf8());
  return 0;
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

// The display the children draw on: DISPLAY, or an Xvfb started for the run
// (ended with it). Empty when there is neither.
class ChildDisplay {
public:
  ~ChildDisplay() {
    if (xvfb_.state() == QProcess::NotRunning) return;
    xvfb_.terminate();
    if (!xvfb_.waitForFinished(5000)) xvfb_.kill();
    xvfb_.waitForFinished(5000);
  }

  QString open() {
    const QString given = qEnvironmentVariable("DISPLAY");
    if (!given.isEmpty()) return given;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) return {};
    // -displayfd: Xvfb takes a free display number and writes it once it
    // accepts connections.
    xvfb_.setProcessChannelMode(QProcess::SeparateChannels);
    xvfb_.start(program,
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                 QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray said;
    const QDeadlineTimer deadline(20'000);
    while (!said.contains('\n') && xvfb_.state() != QProcess::NotRunning && !deadline.hasExpired()) {
      xvfb_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
      said += xvfb_.readAllStandardOutput();
    }
    bool ok = false;
    const int number = said.trimmed().toInt(&ok);
    if (!ok) {
      std::fprintf(stderr, "startup_bench: Xvfb did not start: %s\n", xvfb_.readAllStandardError().constData());
      return {};
    }
    started_ = true;
    return QStringLiteral(":%1").arg(number);
  }

  bool started() const { return started_; }

private:
  QProcess xvfb_;
  bool started_ = false;
};

// Runs `program` with `args` in `env`; the monotonic clock just before it was
// started, or a negative value when it failed.
double runTimed(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                QByteArray* output = nullptr) {
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  if (!output) child.setStandardOutputFile(QProcess::nullDevice());  // the program's own log lines
  const double started = monotonicMs();
  child.start(program, args);
  if (!child.waitForFinished(300'000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return -1;
  if (output) *output = child.readAllStandardOutput();
  return started;
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QString loadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
  return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// One program start-up and the floor's run before it.
struct Pair {
  Figures program;  // from exec
  double floor = -1, floorCpu = -1;
  double own() const { return program.signin - kFixedWaitsMs; }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  bench_support::BenchOut out(args);
  if (args.size() == 4 && args[0] == QLatin1String("--child")) return runChild(args[1], args[2], args[3]);

  int processes = bench_support::sized(9, 1);
  QString size = bench_support::sized(QStringLiteral("10000x100000"), QStringLiteral("40x200"));
  QString shopsDir;
  for (int i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--processes"))
      processes = std::max(1, args[i + 1].toInt());
    else if (args[i] == QLatin1String("--size"))
      size = args[i + 1];
    else if (args[i] == QLatin1String("--shops"))
      shopsDir = args[i + 1];
    else
      args.append(QString());  // odd: the usage below
  }
  const QStringList sizes = size.split(QLatin1Char('x'));
  if (args.size() % 2 || sizes.size() != 2) {
    std::fprintf(stderr, "usage: startup_bench [--processes N] [--size PxI] [--shops DIR]\n");
    return 2;
  }

  ChildDisplay display;
  const QString displayName = display.open();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  QString where;
  if (!displayName.isEmpty()) {
    env.insert(QStringLiteral("DISPLAY"), displayName);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    where = QStringLiteral("display %1%2").arg(displayName, display.started() ? QStringLiteral(" (Xvfb)") : QString());
  } else if (bench_support::smoke()) {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    where = QStringLiteral("offscreen (no DISPLAY and no Xvfb: not the figure on a display)");
  } else {
    std::printf("startup_bench: skipped: no DISPLAY and no Xvfb to start (install the package xvfb)\n");
    return 0;
  }
  const QString floorProgram = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("startup_floor"));
  if (!QFile::exists(floorProgram)) {
    std::fprintf(stderr, "startup_bench: %s is missing\n", qPrintable(floorProgram));
    return 1;
  }

  QTemporaryDir temp;
  const QString shop = prepareShop(sizes[0].toInt(), sizes[1].toInt(), shopsDir, temp.path());
  const QString loadBefore = loadAverage();
  std::printf("cold start from exec to the sign-in's first frame, on %s; %d processes of each, alternating with the "
              "floor; fixed waits %d ms\n",
              qPrintable(where), processes, kFixedWaitsMs);
  std::fflush(stdout);

  const QStringList labels{QStringLiteral("fresh"), QStringLiteral("shop")};
  std::vector<Pair> pairs[2];
  bool failed = false;
  int serial = 0;
  for (int p = 0; p < processes && !failed; ++p) {
    for (int d = 0; d < 2 && !failed; ++d) {
      Pair pair;
      QByteArray said;
      const double floorStarted = runTimed(floorProgram, {}, env, &said);
      const QList<QByteArray> floorWords = said.trimmed().split(' ');
      if (floorStarted < 0 || floorWords.size() != 2) {
        std::fprintf(stderr, "startup_bench: the floor program failed\n");
        failed = true;
        break;
      }
      pair.floor = floorWords[0].toDouble() - floorStarted;
      pair.floorCpu = floorWords[1].toDouble();

      // "fresh": a new data folder each time; else the shop's, kept.
      ++serial;
      const QString documents = d == 0 ? QDir(temp.path()).filePath(QStringLiteral("data%1").arg(serial)) : shop;
      const QString support = QDir(temp.path()).filePath(QStringLiteral("support%1").arg(serial));
      const QString file = QDir(temp.path()).filePath(QStringLiteral("child.txt"));
      QFile::remove(file);
      const double started =
          runTimed(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), documents, support, file}, env);
      QFile lines(file);
      QList<QByteArray> w;
      if (started >= 0 && lines.open(QIODevice::ReadOnly)) w = lines.readAll().trimmed().split(' ');
      if (w.size() != 6) {
        std::fprintf(stderr, "startup_bench: a start-up on %s failed\n", qPrintable(labels[d]));
        failed = true;
        break;
      }
      auto at = [&](int i) { return w[i].toDouble() - started; };
      pair.program = Figures{at(0), at(1), at(2), at(3), at(4), w[5].toDouble()};
      pairs[d].push_back(pair);
    }
  }

  std::printf("%-6s %4s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n", "data", "runs", "start_ms", "splash_ms",
              "home_ms", "signin_ms", "card_ms", "own_ms", "floor_ms", "share_ms", "spread", "cpu_ms", "floor_cpu");
  for (int d = 0; d < 2; ++d) {
    const std::vector<Pair>& runs = pairs[d];
    if (runs.empty()) continue;
    auto pick = [&runs](auto of) {
      std::vector<double> v;
      for (const Pair& r : runs) v.push_back(of(r));
      return v;
    };
    const std::vector<double> shares = pick([](const Pair& r) { return r.own() - r.floor; });
    const double spread =
        *std::max_element(shares.begin(), shares.end()) - *std::min_element(shares.begin(), shares.end());
    const double start = median(pick([](const Pair& r) { return r.program.start; }));
    const double splash = median(pick([](const Pair& r) { return r.program.splash; }));
    const double home = median(pick([](const Pair& r) { return r.program.home; }));
    const double signin = median(pick([](const Pair& r) { return r.program.signin; }));
    const double card = median(pick([](const Pair& r) { return r.program.card; }));
    const double own = median(pick([](const Pair& r) { return r.own(); }));
    const double floor = median(pick([](const Pair& r) { return r.floor; }));
    const double share = median(shares);
    const double cpu = median(pick([](const Pair& r) { return r.program.cpu; }));
    const double floorCpu = median(pick([](const Pair& r) { return r.floorCpu; }));
    std::printf("%-6s %4zu %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f\n", qPrintable(labels[d]),
                runs.size(), start, splash, home, signin, card, own, floor, share, spread, cpu, floorCpu);
    out.add(labels[d] + QStringLiteral("/cold"), {{"runs", double(runs.size())},
                                                  {"start_ms", start},
                                                  {"splash_ms", splash},
                                                  {"home_ms", home},
                                                  {"signin_ms", signin},
                                                  {"card_ms", card},
                                                  {"own_ms", own},
                                                  {"floor_ms", floor},
                                                  {"share_ms", share},
                                                  {"share_min_ms", *std::min_element(shares.begin(), shares.end())},
                                                  {"share_max_ms", *std::max_element(shares.begin(), shares.end())},
                                                  {"cpu_ms", cpu},
                                                  {"floor_cpu_ms", floorCpu}});
  }
  std::printf("load average: %s before, %s after\n", qPrintable(loadBefore), qPrintable(loadAverage()));
  return out.write("startup_bench") && !failed ? 0 : 1;
}
