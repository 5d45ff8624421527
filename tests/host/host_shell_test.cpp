// The real Tallora executable, run with stand-in application libraries, and
// the real App library loaded into a test-made view.
#include "main_window.h"
#include "register_plugins.h"

#include <engine/app_entry.h>
#include <engine/binary_messenger.h>
#include <engine/plugin_registry.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <vector>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "support/temp_dir.h"
#include "support/test_engine.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;

// The defaults describe a failed run, so one that timed out needs only its text filled in: it
// already reads as exit code -1 after a crash.
struct TalloraRun {
  int exitCode = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  QString stderrText;
};

// Tallora offscreen with its folders in `dir`.
void prepareTallora(QProcess& process, const TempDir& dir, const QString& appLibrary,
                    const QStringList& extraEnv = {}) {
  // Starts from the test's own environment, so what the program needs from there carries over, and
  // then redirects its four folders. The offscreen platform needs no display.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("TALLORA_APP_LIBRARY"), appLibrary);
  env.insert(QStringLiteral("TALLORA_DOCUMENTS_DIR"), dir.filePath(QStringLiteral("documents")));
  env.insert(QStringLiteral("TALLORA_SUPPORT_DIR"), dir.filePath(QStringLiteral("support")));
  env.insert(QStringLiteral("TALLORA_TEMP_DIR"), dir.filePath(QStringLiteral("tmp")));
  env.insert(QStringLiteral("TALLORA_DOWNLOADS_DIR"), dir.filePath(QStringLiteral("downloads")));
  // Applied last, so an extra may replace a value set above. The text is cut at its first equals
  // sign only: A=b=c sets A to b=c.
  for (const QString& assignment : extraEnv) env.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
  process.setProcessEnvironment(env);
}

// Runs Tallora offscreen with its folders in `dir`; real time, bounded.
TalloraRun runTallora(const TempDir& dir, const QString& appLibrary, const QStringList& extraEnv = {}) {
  QProcess process;
  prepareTallora(process, dir, appLibrary, extraEnv);
  process.start(QStringLiteral(TALLORA_EXECUTABLE), {});
  TalloraRun run;
  // A run that hangs is killed after 60 seconds and waited for, so no copy outlives the test. A
  // program that could not be started lands here too, because waitForFinished gives false then as
  // well.
  if (!process.waitForFinished(60'000)) {
    process.kill();
    process.waitForFinished();
    run.stderrText = QStringLiteral("<timed out>");
    return run;
  }
  run.exitCode = process.exitCode();
  run.status = process.exitStatus();
  run.stderrText = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

// Starts the real application in `process` and waits until its new database
// is in the journal (the first start writes it there first); false when it
// never got there. Answers the database's path in `db`.
bool startTalloraWithItsDatabase(QProcess& process, const TempDir& dir, QString* db) {
  // The process belongs to the caller and is still running when this returns true, so the caller
  // has to end it.
  prepareTallora(process, dir, QStringLiteral(TALLORA_APP_LIBRARY_FILE));
  process.start(QStringLiteral(TALLORA_EXECUTABLE), {});
  if (!process.waitForStarted()) return false;
  *db = dir.filePath(QStringLiteral("documents/app_database.sqlite"));
  // QFileInfo gives size 0 for a file that is not there, so the loop waits alike for a missing and
  // an empty journal. waitForFinished(20) serves as the pause between two looks.
  QElapsedTimer waited;
  waited.start();
  while (QFileInfo(*db + QStringLiteral("-wal")).size() == 0 && waited.elapsed() < 60'000) process.waitForFinished(20);
  // Looks once more, because the loop may have ended by its time limit and not by the journal
  // filling.
  return QFileInfo(*db + QStringLiteral("-wal")).size() > 0;
}

// Reads the probe's report, one key=value to a line, cut at the first equals sign so that a value
// may hold more of them. A report that cannot be opened gives an empty map, by which a caller sees
// that nothing was written. A key that comes twice keeps its last value.
QMap<QString, QString> readProbe(const QString& path) {
  QMap<QString, QString> values;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return values;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
    values.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
  return values;
}

// The expected frame comes from the window's description file and not from numbers in the test,
// put into the same x,y,width,height text that the probe reports. A file that cannot be opened
// gives an empty text, while a missing field throws.
QString describedFrame() {
  QFile file(QStringLiteral(HOST_WINDOW_DESCRIPTION));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const auto json = nlohmann::json::parse(file.readAll().toStdString());
  const auto& f = json.at("frame");
  return QStringLiteral("%1,%2,%3,%4")
      .arg(f.at("x").get<int>())
      .arg(f.at("y").get<int>())
      .arg(f.at("width").get<int>())
      .arg(f.at("height").get<int>());
}

TEST(HostShell, RegistersTheServicesInTheFixedOrderKeepsTheFrameAndExitsCleanlyOnClose) {
  TempDir dir;
  const QString out = dir.filePath(QStringLiteral("probe.txt"));
  const TalloraRun run =
      runTallora(dir, QStringLiteral(PROBE_APP_LIBRARY),
                 {QStringLiteral("TALLORA_PROBE_OUT=") + out, QStringLiteral("TALLORA_PROBE_CLOSE=1")});
  // Checked first and fatally: after a crash or a timeout the report may be missing or cut short,
  // and the checks below would say little.
  ASSERT_EQ(run.status, QProcess::NormalExit) << run.stderrText.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();

  const auto probe = readProbe(out);
  ASSERT_FALSE(probe.isEmpty()) << run.stderrText.toStdString();
  const QStringList expected{"DocumentStorePlugin", "CloudFunctionsPlugin",  "DeviceInfoPlugin",
                             "FileSelectorPlugin",  "CloudAuthPlugin",       "CloudCorePlugin",
                             "BleCentralPlugin",    "PackageInfoPlugin",     "PathProviderPlugin",
                             "PrintingPlugin",      "ScreenRetrieverPlugin", "SharedPreferencesPlugin",
                             "SqlitePlugin",        "UrlLauncherPlugin",     "WindowManagerPlugin",
                             "WindowSizePlugin"};
  // The order is checked twice, as the library found it in the host's process and as the generated
  // list gives it in this one.
  EXPECT_EQ(probe.value(QStringLiteral("keys")).split(u','), expected);
  EXPECT_EQ(GeneratedPluginKeys(), expected);
  // Only the SQLite entry registers nothing; the silent services do hold their channels.
  EXPECT_EQ(probe.value(QStringLiteral("empty")), QStringLiteral("SqlitePlugin"));
  EXPECT_EQ(probe.value(QStringLiteral("channels.CloudAuthPlugin")), QStringLiteral("tallora/cloud_auth"));
  // One plugin may hold several channels; the probe joins them with commas, here the window's
  // calls and its events.
  EXPECT_EQ(probe.value(QStringLiteral("channels.WindowManagerPlugin")),
            QStringLiteral("tallora/window_manager,tallora/window_manager/events"));
  // The thermal printer channel is not served.
  EXPECT_EQ(probe.value(QStringLiteral("sunmi")), QStringLiteral("<missing>"));

  // The window keeps the described frame, not the view's size.
  EXPECT_EQ(probe.value(QStringLiteral("viewIsCentral")), QStringLiteral("yes"));
  // Taken at entry and again later, so a frame that is right at first and changed afterwards is
  // caught as well.
  EXPECT_EQ(probe.value(QStringLiteral("frameAtEntry")), describedFrame());
  EXPECT_EQ(probe.value(QStringLiteral("frameLater")), describedFrame());

  // The services answer the App over the channels.
  EXPECT_EQ(probe.value(QStringLiteral("version")), QStringLiteral(TALLORA_VERSION));
  EXPECT_EQ(probe.value(QStringLiteral("documents")), dir.filePath(QStringLiteral("documents")));
}

TEST(HostShell, AnExceptionInAClickHandlerGoesToTheLibraryAndTheWindowStays) {
  TempDir dir;
  const QString out = dir.filePath(QStringLiteral("probe.txt"));
  const TalloraRun run = runTallora(dir, QStringLiteral(PROBE_APP_LIBRARY),
                                    {QStringLiteral("TALLORA_PROBE_OUT=") + out,
                                     QStringLiteral("TALLORA_PROBE_CLOSE=1"), QStringLiteral("TALLORA_PROBE_THROW=1")});
  // The exception must not end the program, so an ordinary exit with code 0 is part of what is
  // being proved.
  ASSERT_EQ(run.status, QProcess::NormalExit) << run.stderrText.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
  const auto probe = readProbe(out);
  // The text has two halves around the bar: where it happened, as the receiver's class, object
  // name and event type, and then what the exception said.
  EXPECT_EQ(probe.value(QStringLiteral("eventErrors")),
            QStringLiteral("QPushButton \"cobrar\" · MouseButtonRelease | fallo del botón"));
  EXPECT_EQ(probe.value(QStringLiteral("windowVisible")), QStringLiteral("yes"));
}

TEST(HostShell, ASystemShutdownRunsTheOrdinaryExitAndLeavesACheckpointedDatabase) {
  // SIGINT and SIGHUP take the same way; SIGTERM is what a shutdown sends.
  for (const int number : {SIGTERM}) {
    SCOPED_TRACE(number);
    TempDir dir;
    QProcess process;
    QString db;
    // The signal goes out only when the journal holds data, so an empty journal after the exit
    // shows that the exit dealt with it.
    ASSERT_TRUE(startTalloraWithItsDatabase(process, dir, &db)) << process.readAllStandardError().toStdString();
    ::kill(pid_t(process.processId()), number);
    ASSERT_TRUE(process.waitForFinished(60'000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 0);
    // Size 0 covers both an emptied journal and a deleted one; SQLite deletes it when the last
    // connection closes in order.
    EXPECT_EQ(QFileInfo(db + QStringLiteral("-wal")).size(), 0);
    // The main file alone holds the database.
    const QString alone = dir.filePath(QStringLiteral("alone.sqlite"));
    // The copy has a new name and no journal next to it, so SQLite cannot fill in anything missing
    // from the main file: the users table and its row have to be there already.
    ASSERT_TRUE(QFile::copy(db, alone));
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(alone).constData(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle, "SELECT count(*) FROM users", -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(handle);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_GE(sqlite3_column_int(statement, 0), 1);  // the seeded administrator
    // The statement is finalized first, since sqlite3_close refuses to close a connection that
    // still has one.
    sqlite3_finalize(statement);
    sqlite3_close(handle);
  }
}

TEST(HostShell, ASecondStartOnTheSameDataFolderSaysSoAndLeavesTheFirstRunning) {
  TempDir dir;
  QProcess first;
  QString db;
  ASSERT_TRUE(startTalloraWithItsDatabase(first, dir, &db)) << first.readAllStandardError().toStdString();
  // The first copy's sessions: the start-up's, then the sign-in's. Counted once
  // both are in, so a slow machine cannot let the sign-in's land during the check.
  const auto sessions = [&dir] {
    // A log that cannot be opened gives -1, which keeps it apart from a log without sessions; both
    // are below 2, so the wait goes on.
    QFile log(dir.filePath(QStringLiteral("documents/pos_error_log.txt")));
    return log.open(QIODevice::ReadOnly)
               ? QString::fromUtf8(log.readAll()).count(QStringLiteral("=== INICIO DE SESIÓN"))
               : -1;
  };
  QElapsedTimer waited;
  waited.start();
  while (sessions() < 2 && waited.elapsed() < 60'000) first.waitForFinished(20);
  // The wait ends at two sessions or at its time limit, so the count is asserted before the second
  // copy starts. A third session found later could then only be a new one.
  ASSERT_EQ(sessions(), 2) << first.readAllStandardError().toStdString();

  const TalloraRun second =
      runTallora(dir, QStringLiteral(TALLORA_APP_LIBRARY_FILE), {QStringLiteral("TALLORA_NOTICE_MS=100")});
  // Finding another copy is not treated as a failure: the second copy ends with code 0 and says
  // why on standard error.
  EXPECT_EQ(second.status, QProcess::NormalExit);
  EXPECT_EQ(second.exitCode, 0) << second.stderrText.toStdString();
  EXPECT_TRUE(
      second.stderrText.contains(QStringLiteral("ya está abierto en esta carpeta de datos; se mostró su ventana")))
      << second.stderrText.toStdString();
  // The second copy never loaded the application: no session of its own in the log.
  EXPECT_EQ(sessions(), 2);

  // The first copy runs on and its database takes writes.
  EXPECT_EQ(first.state(), QProcess::Running);
  // A connection of the test's own writes while the first copy runs. The busy timeout lets it wait
  // up to 5 seconds for a lock the program may hold just then, and setting id to itself is a write
  // that changes no data.
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &handle), SQLITE_OK);
  sqlite3_busy_timeout(handle, 5000);
  EXPECT_EQ(sqlite3_exec(handle, "UPDATE general_settings_table SET id = id", nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(handle);
  sqlite3_close(handle);
  ::kill(pid_t(first.processId()), SIGTERM);
  // The first copy must be gone before the next start, or that start would find the folder in use
  // again.
  ASSERT_TRUE(first.waitForFinished(60'000));
  EXPECT_EQ(first.exitCode(), 0);

  // Once the first copy is gone, the next start is a first copy again.
  const TalloraRun again = runTallora(dir, QStringLiteral(PROBE_APP_LIBRARY),
                                      {QStringLiteral("TALLORA_PROBE_OUT=") + dir.filePath(QStringLiteral("p.txt")),
                                       QStringLiteral("TALLORA_PROBE_CLOSE=1")});
  EXPECT_EQ(again.exitCode, 0) << again.stderrText.toStdString();
  EXPECT_FALSE(again.stderrText.contains(QStringLiteral("ya está abierto"))) << again.stderrText.toStdString();
}

// A copy of Tallora with the probe library that stays open; stopped and
// ended (killed when the test ends early) with the test.
class OpenProbe {
public:
  // Only prepares the environment. Starting is a separate call, so several copies can be made
  // ready and then started close together.
  OpenProbe(const TempDir& dir, const QString& out) : out_(out) {
    prepareTallora(process_, dir, QStringLiteral(PROBE_APP_LIBRARY), {QStringLiteral("TALLORA_PROBE_OUT=") + out});
  }
  // A copy that a test has stopped is continued before it is killed. Waiting afterwards makes sure
  // it is gone before the process object is destroyed and, in these tests, before the folder it
  // uses, because the folder is declared earlier.
  ~OpenProbe() {
    if (process_.state() == QProcess::NotRunning) return;
    ::kill(pid_t(process_.processId()), SIGCONT);
    process_.kill();
    process_.waitForFinished();
  }
  void start() { process_.start(QStringLiteral(TALLORA_EXECUTABLE), {}); }
  // Waits until its library ran (it wrote its probe file) or it ended; real
  // time, bounded.
  bool waitUntilLoaded() {
    QElapsedTimer waited;
    waited.start();
    // There are three ways out: the file is there, 60 seconds have passed, or the copy ended by
    // itself. waitForFinished(20) is the pause and notices such an end at once.
    while (!QFile::exists(out_) && waited.elapsed() < 60'000) {
      if (process_.state() == QProcess::NotRunning || process_.waitForFinished(20)) break;
    }
    // Asks again, since a copy may write its file and end between the last look and the break.
    return QFile::exists(out_);
  }
  QProcess& process() { return process_; }
  const QString& out() const { return out_; }

private:
  QString out_;
  QProcess process_;
};

TEST(HostShell, ALockFileThatNoRunningCopyHoldsNeverKeepsTheProgramShut) {
  struct Case {
    const char* name;
    QByteArray content;
    int mode;
    bool otherOwner;
  };
  // The garbled content gives its length because the zero byte inside it would otherwise end it
  // early. The live pid is the test's own: that process runs but holds no lock, so a program that
  // went by the number in the file would refuse to start.
  const Case cases[] = {
      {"empty", "", 0644, false},
      {"garbled", QByteArray("\xff\xfe\x00garbage\n\x01", 13), 0644, false},
      {"another machine's", "4242\nTallora\nCAJA-2\n", 0644, false},
      {"a live process's pid", QByteArray::number(qint64(::getpid())) + "\nTallora\n", 0644, false},
      {"made read-only", "1\n", 0444, false},
      {"another user's", "1\n", 0600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const QString lock = dir.write(QStringLiteral("documents/.tallora.lock"), c.content);
    // The mode is set outright, so the permissions are those of the case whatever the umask made
    // of the new file.
    ASSERT_EQ(::chmod(QFile::encodeName(lock).constData(), mode_t(c.mode)), 0);
    // Only root may give a file away. For other users the case still runs, with a file of their
    // own at mode 0600.
    if (c.otherOwner && ::getuid() == 0) {
      ASSERT_EQ(::chown(QFile::encodeName(lock).constData(), 65534, 65534), 0);
    }
    const QString out = dir.filePath(QStringLiteral("probe.txt"));
    const TalloraRun run =
        runTallora(dir, QStringLiteral(PROBE_APP_LIBRARY),
                   {QStringLiteral("TALLORA_PROBE_OUT=") + out, QStringLiteral("TALLORA_PROBE_CLOSE=1")});
    // Code 0 alone would not prove a proper start, since a second copy also ends with 0. The
    // notice must be absent too, and the library's report must exist.
    EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    EXPECT_FALSE(run.stderrText.contains(QStringLiteral("ya está abierto"))) << run.stderrText.toStdString();
    EXPECT_TRUE(QFile::exists(out)) << run.stderrText.toStdString();
  }

  // A copy killed outright leaves its lock file; the next start runs.
  TempDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("documents")));  // a shop's folder (the program makes it with its database)
  {
    // The inner scope ends the copy: the destructor kills it, so no clean-up of its own runs and
    // its lock file stays behind.
    OpenProbe killed(dir, dir.filePath(QStringLiteral("first.txt")));
    killed.start();
    ASSERT_TRUE(killed.waitUntilLoaded()) << killed.process().readAllStandardError().toStdString();
  }
  ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("documents/.tallora.lock"))));
  const QString out = dir.filePath(QStringLiteral("probe.txt"));
  const TalloraRun run =
      runTallora(dir, QStringLiteral(PROBE_APP_LIBRARY),
                 {QStringLiteral("TALLORA_PROBE_OUT=") + out, QStringLiteral("TALLORA_PROBE_CLOSE=1")});
  EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
  EXPECT_TRUE(QFile::exists(out)) << run.stderrText.toStdString();
}

TEST(HostShell, TwoStartsAtOnceOnOneFolderRunExactlyOne) {
  // Pairs started together; in some the data folder does not exist yet (the
  // lock is then held beside the system's temporary files only).
  constexpr int kPairs = 6;
  // The folders are declared before the copies that use them, so the copies are ended first, also
  // when an assertion leaves the test early.
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::unique_ptr<OpenProbe>> copies;
  for (int pair = 0; pair < kPairs; ++pair) {
    dirs.push_back(std::make_unique<TempDir>());
    // Pairs 0, 2 and 4 get the data folder in advance; pairs 1, 3 and 5 start without one.
    if (pair % 2 == 0) dirs.back()->mkdir(QStringLiteral("documents"));
    for (int side = 0; side < 2; ++side)
      copies.push_back(std::make_unique<OpenProbe>(*dirs.back(), dirs.back()->filePath(QString::number(side))));
  }
  // Twelve starts in a row before any waiting, so that the two copies of a pair run side by side.
  for (auto& copy : copies) copy->start();
  for (int pair = 0; pair < kPairs; ++pair) {
    SCOPED_TRACE(pair);
    // The copies lie two by two: pair 3 is at 6 and 7.
    OpenProbe& a = *copies[size_t(2 * pair)];
    OpenProbe& b = *copies[size_t(2 * pair + 1)];
    // The one that loses ends by itself without loading the library; the
    // other loads it and runs on.
    ASSERT_TRUE(a.process().waitForStarted() && b.process().waitForStarted());
    QElapsedTimer waited;
    waited.start();
    // Ends as soon as one of the two has ended; the other is not waited for, because it is meant
    // to run on.
    while (a.process().state() != QProcess::NotRunning && b.process().state() != QProcess::NotRunning &&
           waited.elapsed() < 60'000) {
      a.process().waitForFinished(20);
      b.process().waitForFinished(20);
    }
    // If neither ended in time, b is picked and the assertion below fails on it. If both ended, a
    // counts as the loser, and the last check, that the winner is still running, fails.
    OpenProbe& loser = a.process().state() == QProcess::NotRunning ? a : b;
    OpenProbe& winner = &loser == &a ? b : a;
    ASSERT_EQ(loser.process().state(), QProcess::NotRunning);
    const QString said = QString::fromLocal8Bit(loser.process().readAllStandardError());
    EXPECT_EQ(loser.process().exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("ya está abierto en esta carpeta de datos"))) << said.toStdString();
    EXPECT_FALSE(QFile::exists(loser.out()));
    // The loser may end before the winner has loaded its library, so the winner gets a wait of its
    // own.
    EXPECT_TRUE(winner.waitUntilLoaded()) << winner.process().readAllStandardError().toStdString();
    EXPECT_EQ(winner.process().state(), QProcess::Running);
  }
}

TEST(HostShell, ASecondStartSaysThatAStoppedFirstCopyDoesNotAnswer) {
  TempDir dir;
  OpenProbe first(dir, dir.filePath(QStringLiteral("first.txt")));
  first.start();
  ASSERT_TRUE(first.waitUntilLoaded()) << first.process().readAllStandardError().toStdString();
  // A stopped process still exists and keeps its locks but runs nothing, so it cannot react to the
  // second copy. It is stopped only after loading, when it already holds the folder.
  ASSERT_EQ(::kill(pid_t(first.process().processId()), SIGSTOP), 0);

  const QString out = dir.filePath(QStringLiteral("second.txt"));
  const TalloraRun second =
      runTallora(dir, QStringLiteral(PROBE_APP_LIBRARY),
                 {QStringLiteral("TALLORA_PROBE_OUT=") + out, QStringLiteral("TALLORA_NOTICE_MS=1")});
  EXPECT_EQ(second.exitCode, 0) << second.stderrText.toStdString();
  EXPECT_TRUE(second.stderrText.contains(QStringLiteral("ya está abierto en esta carpeta de datos, pero no responde")))
      << second.stderrText.toStdString();
  // Both notices begin alike, so the ending of the ordinary one is ruled out as well.
  EXPECT_FALSE(second.stderrText.contains(QStringLiteral("se mostró su ventana")));
  EXPECT_FALSE(QFile::exists(out));
}

TEST(HostShell, AMissingApplicationLibraryEndsWithAClearMessage) {
  TempDir dir;
  const QString missing = dir.filePath(QStringLiteral("nowhere/libApp.so"));
  const TalloraRun run = runTallora(dir, missing);
  // A library that cannot be loaded leads to an ordinary end with a code other than 0, not to a
  // crash, and the message names the path that was tried.
  EXPECT_EQ(run.status, QProcess::NormalExit);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(run.stderrText.contains(QStringLiteral("cannot load the application library")))
      << run.stderrText.toStdString();
  EXPECT_TRUE(run.stderrText.contains(missing)) << run.stderrText.toStdString();
}

TEST(HostShell, ALibraryWithoutTheEntryPointEndsWithAClearMessage) {
  TempDir dir;
  // This library gets past the loading step and fails only at the lookup of the entry point, so it
  // needs a message of its own.
  const TalloraRun run = runTallora(dir, QStringLiteral(PROBE_NO_ENTRY_LIBRARY));
  EXPECT_EQ(run.status, QProcess::NormalExit);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(run.stderrText.contains(QStringLiteral("has no entry point tallora_app_main")))
      << run.stderrText.toStdString();
}

TEST(HostShell, MainWindowKeepsItsFrameWhenTheViewBecomesItsContent) {
  ScopedEnv noApp("TALLORA_APP_LIBRARY", QStringLiteral("/nonexistent"));
  MainWindow window;
  // Taken before awakeFromNib, which installs the engine view as content: a new central widget
  // must change neither the window's position nor its size.
  const QRect before = window.geometry();
  EXPECT_EQ(before, MainWindow::initialFrame());
  window.awakeFromNib();
  EXPECT_EQ(window.centralWidget(), reinterpret_cast<QWidget*>(window.engineView()));
  EXPECT_EQ(window.geometry(), before);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Tallora POS"));
  // The engine view would load the library on the next turn of the loop; this
  // test does not run the loop with it, so it ends here.
}

// Gives null when the library does not load or has no such symbol. The caller owns the QLibrary
// and can read errorString from it afterwards. Destroying a QLibrary does not unload the library,
// so the entry stays valid.
TalloraAppMainFn loadAppEntry(QLibrary& library) {
  library.setFileName(QStringLiteral(TALLORA_APP_LIBRARY_FILE));
  if (!library.load()) return nullptr;
  return reinterpret_cast<TalloraAppMainFn>(library.resolve(TALLORA_APP_ENTRY_SYMBOL));
}

TEST(AppLibrary, RefusesAHostOfAnotherAbi) {
  QLibrary library;
  const TalloraAppMainFn entry = loadAppEntry(library);
  ASSERT_NE(entry, nullptr) << library.errorString().toStdString();
  engine::EngineMessenger messenger;
  QWidget view;
  new QVBoxLayout(&view);
  EXPECT_NE(entry(nullptr), 0);
  // The first structure differs only in its version and the second only in its size, so each
  // refusal has a single cause. A size below the expected one means a host that does not provide
  // all the fields the library knows.
  TalloraHostApi other{
      TALLORA_APP_ABI_VERSION + 1, sizeof(TalloraHostApi), &view, &messenger.appSide(), nullptr, nullptr};
  EXPECT_NE(entry(&other), 0);
  TalloraHostApi shorter{
      TALLORA_APP_ABI_VERSION, sizeof(TalloraHostApi) - 8, &view, &messenger.appSide(), nullptr, nullptr};
  EXPECT_NE(entry(&shorter), 0);
  // After three refusals the view must still be without labels, so a refused host gets no page,
  // not even one with an error text.
  EXPECT_TRUE(view.findChildren<QLabel*>().isEmpty());
}

// The App hands its handler to a free function that has no state of its own, so a variable outside
// the test keeps it until the test calls it.
TalloraEventErrorFn appEventErrorHandler = nullptr;
void keepEventErrorHandler(TalloraEventErrorFn handler) { appEventErrorHandler = handler; }

TEST(AppLibrary, StartsIntoTheSplashPageAndOpensItsLogInTheDocumentsFolder) {
  TempDir dir;
  ScopedEnv docs("TALLORA_DOCUMENTS_DIR", dir.filePath(QStringLiteral("documentos")));
  ScopedEnv support("TALLORA_SUPPORT_DIR", dir.filePath(QStringLiteral("support")));
  QLibrary library;
  const TalloraAppMainFn entry = loadAppEntry(library);
  ASSERT_NE(entry, nullptr) << library.errorString().toStdString();

  // Declared so that the registry is destroyed first, then the view, then the messenger whose host
  // side the registry was given.
  engine::EngineMessenger messenger;
  QWidget view;
  new QVBoxLayout(&view);
  engine::PluginRegistry registry(&messenger.hostSide(), &view);
  // The services have to be registered before the entry runs, so that calls made by the start-up
  // find someone to answer them.
  RegisterGeneratedPlugins(&registry);
  const TalloraHostApi api{TALLORA_APP_ABI_VERSION, sizeof(TalloraHostApi), &view, &messenger.appSide(), &registry,
                           &keepEventErrorHandler};
  ASSERT_EQ(entry(&api), 0);
  ASSERT_NE(appEventErrorHandler, nullptr);

  // The start-up runs on the event loop (its log trim on a worker thread).
  QWidget* splash = nullptr;
  QElapsedTimer waited;
  waited.start();
  // The entry returns before the page has to be there, so the loop is turned until the splash can
  // be found by its name, for 10 seconds at most.
  while (!splash && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    splash = view.findChild<QWidget*>(QStringLiteral("SplashScreen"));
  }
  ASSERT_NE(splash, nullptr);
  EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("appRoot")), nullptr);
  QFile log(dir.filePath(QStringLiteral("documentos/pos_error_log.txt")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(log.readAll())
                  .contains(QStringLiteral("=== INICIO DE SESIÓN APP POS === v") + QStringLiteral(TALLORA_VERSION)));
  // Closed so that the second opening reads the log from its beginning, with what was added
  // meanwhile.
  log.close();

  // An exception the host caught in an event handler is logged; the screen stays.
  try {
    // The handler is given only the place of the failure, yet the log must also hold the error's
    // own text. It is therefore called inside the catch block, where the current exception can
    // still be reached.
    throw std::runtime_error("fallo del botón");
  } catch (...) {
    appEventErrorHandler("QPushButton \"cobrar\" · MouseButtonRelease");
  }
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(
      text.contains(QStringLiteral("] 💥 [Main] Error fatal capturado por la zona protegida\nERROR: fallo del botón\n"
                                   "STACKTRACE:\nmanejador de eventos: QPushButton \"cobrar\" · MouseButtonRelease\n")))
      << text.toStdString();
  // The same pointer shows that the page was kept and not replaced by a new splash.
  EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("SplashScreen")), splash);
  EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("StartupCrashPage")), nullptr);
  // The App's start-up (a plain object under the view, which takes its
  // widgets along) goes before the channels it uses.
  QList<QObject*> startup;
  // Collects first and deletes afterwards, because deleting a child changes the list being walked.
  // Widgets and the layout are left out, which leaves the plain objects directly under the view.
  for (QObject* child : view.children()) {
    if (!child->isWidgetType() && !qobject_cast<QLayout*>(child)) startup << child;
  }
  qDeleteAll(startup);
  // Runs what the teardown may have queued while the registry and the messenger still exist.
  testing_support::pumpEvents();
}

}  // namespace
