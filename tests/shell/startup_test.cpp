// The start-up body over the test platform and a virtual clock: its order,
// the window preparation, the upload timers and the guarded zone.
#include "base/async/detach.h"
#include "base/time/virtual_time_source.h"
#include "ui/shell/app_router.h"
#include "base/io/atomic_file.h"
#include "services/backup/leftover_temp_files.h"
#include "services/cloud/callable_function_client.h"
#include "services/cloud/rest_auth_session.h"
#include "testsupport/cloud/service_call_log.h"
#include "services/cloud/sync_manager.h"
#include "services/email/email_service.h"
#include "base/io/atomic_file.h"
#include "services/log/local_log_service.h"
#include "services/log/perf_log_service.h"
#include "services/update/app_version_service.h"
#include "data/schema/app_database_migrations.h"
#include "state/shell/app_database_provider.h"
#include "store/engine/app_database.h"
#include "state/support/support_chat_provider.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <sqlite3.h>

#include "ui/shell/startup/startup_problem_page.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/splash_screen.h"
#include "ui/shell/startup/app_startup.h"
#include "ui/shell/startup/spanish_toolkit.h"
#include "ui/shell/startup/startup_crash_page.h"
#include "support/async_test.h"
#include "support/fake_cloud/fake_cloud_server.h"
#include "support/temp_dir.h"
#include "support/test_engine.h"

#include <engine/channels.h>

#include <QCalendarWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <nlohmann/json.hpp>

namespace {

using testing_support::pumpEvents;
using testing_support::TestEngine;
namespace channels = engine::channels;

// Turns the event loop until the condition holds, and returns false once more than timeoutMs of
// real time has passed. The limit runs on QElapsedTimer, not on the virtual clock, so a condition
// that depends on a timer of the start-up must advance the clock itself. The condition is tested
// before the time, so one that already holds returns true without handling an event.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // processEvents leaves deleteLater requests pending when called outside a running event loop,
    // so they are delivered here. Without this, a condition waiting for a widget to go could run
    // into the timeout.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// A database the program created, as it stays between runs (the WAL folded in).
void createRealDatabase(const QString& file) {
  {
    // The run with an empty body makes the database open and build its schema. The inner scope
    // then closes it, so the size below is that of the finished file.
    AppDatabase db(QFileInfo(file).absolutePath(), AppDatabaseMigrations::migrationStrategy(QStringLiteral("482913")));
    testing_support::runTask(db.run([](AppDatabase&) { return 0; }));
  }
  // More than 163,840 bytes, 40 pages of 4096. The damage cases rely on this: half or a third of
  // the way into the file must still be well past the first page, which holds the SQLite header.
  ASSERT_GT(QFileInfo(file).size(), 40 * 4096);
}

// Replaces bytes in place. ReadWrite keeps the rest of the file, where WriteOnly alone would cut
// it to nothing first. A failed ASSERT here leaves this helper but not the test that called it.
void overwrite(const QString& file, qint64 offset, const QByteArray& bytes) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.seek(offset));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// The co_return makes this a coroutine even on the path that throws, so the exception is kept in
// the returned task and does not reach the caller directly. The message is taken by value because
// the coroutine frame has to own it. An empty message gives a task that ends normally.
QCoro::Task<void> failLater(QString message) {
  if (!message.isEmpty()) throw std::runtime_error(message.toStdString());
  co_return;
}

class StartupTest : public ::testing::Test {
protected:
  // Both logs are process-wide, so one left open by an earlier test is stopped before this one
  // starts. The virtual clock is installed before a start-up exists, so that nothing in it reads
  // the real time.
  void SetUp() override {
    LocalLogService::stop();
    PerfLogService::stop();
    TimeSource::setCurrent(&clock);
    view.setLayout(new QVBoxLayout);
    view.layout()->setContentsMargins(0, 0, 0, 0);
    view.resize(1440, 900);
  }
  // The start-up goes first, while the clock and the logs it may still use are in place. The clock
  // is uninstalled last, because it is a member of the fixture and is destroyed right after this.
  void TearDown() override {
    endStartup();
    pumpEvents();
    PerfLogService::stop();
    LocalLogService::stop();
    TimeSource::setCurrent(nullptr);
  }

  // The upload tasks started by the start-up end before it goes: one resumed
  // afterwards would read the freed manager (in the program the start-up
  // lives until the process ends).
  void endStartup() {
    // Work in flight may be waiting on the virtual clock, which moves only when told to, so each
    // turn advances it by 50 ms. The 30 seconds are real time. EXPECT is used so that a timeout is
    // reported and the start-up is still destroyed below. Calling this again with no start-up does
    // nothing.
    if (startup && startup->syncManager() && startup->syncManager()->hasWorkInFlight()) {
      EXPECT_TRUE(waitUntil(
          [this] {
            clock.advance(50);
            return !startup->syncManager()->hasWorkInFlight();
          },
          30'000));
    }
    startup.reset();
  }

  // Runs a whole start-up and returns once its body has finished. The clock is not advanced here,
  // so the upload timers are still pending on return. A test that starts twice calls endStartup in
  // between: the assignment would otherwise build the second start-up while the first is alive,
  // and destroy that one without waiting for its uploads.
  AppStartup& start(std::vector<ProviderOverride> overrides = {}) {
    StartupOptions options;
    options.overrides = std::move(overrides);
    options.view = &view;
    options.messenger = platform.messenger();
    options.time = &clock;
    options.serviceCalls = serviceCalls.handle();
    startup = std::make_unique<AppStartup>(std::move(options));
    startup->start();
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    // After a timeout the test goes on with an unfinished start-up.
    EXPECT_TRUE(waitUntil([this] { return startup->isFinished(); }));
    pumpEvents();
    return *startup;
  }

  // Must be called before start(), which is when the configuration is read. With these values the
  // start-up initialises the cloud SDK; without them it logs kNoCloudConfig and skips that call.
  void writeCloudConfig() {
    QFile f(platform.supportDir() + QStringLiteral("/install_config.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"projectId": "talloracloud", "webApiKey": "clave-de-prueba"})");
  }

  // Reads the file afresh on each call, so a copy kept in a variable does not see later lines. A
  // log that does not exist reads as an empty string.
  QString log() const {
    QFile f(platform.documentsDir() + QStringLiteral("/pos_error_log.txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  // The method names received on the window channel, in order of arrival, so that tests can
  // compare positions.
  QStringList windowCalls() const {
    QStringList methods;
    for (const auto& c : platform.calls(QString::fromLatin1(channels::kWindowManager))) methods << c.method;
    return methods;
  }

  // The order of these members matters: they are destroyed from last to first, so the start-up
  // goes before the call log, the view, the clock and the platform that its options point to.
  TestEngine platform;
  VirtualTimeSource clock;
  QWidget view;
  ServiceCallLog serviceCalls;  // what the start-up's cloud services noted
  std::unique_ptr<AppStartup> startup;
};

TEST_F(StartupTest, RunsInOrderPreparesTheWindowAndMountsTheFirstPage) {
  AppStartup& s = start();
  ASSERT_TRUE(s.isMounted());
  ASSERT_NE(s.root(), nullptr);
  EXPECT_EQ(s.crashPage(), nullptr);
  EXPECT_EQ(s.root()->router()->currentPath(), QStringLiteral("/splash"));
  EXPECT_EQ(s.root()->parentWidget(), &view);
  EXPECT_NE(s.container(), nullptr);
  EXPECT_NE(s.syncManager(), nullptr);

  // The log opened first; the identity was restored before anything else of the cloud.
  const QString text = log();
  // indexOf gives -1 for a missing line. The first line is therefore required to be at 0 or later,
  // and each following one must come after the one before it, which also proves that it is there.
  const auto session = text.indexOf(QStringLiteral("=== INICIO DE SESIÓN APP POS === v"));
  const auto noCloud = text.indexOf(AppStartup::kNoCloudConfig);
  const auto persistence = text.indexOf(AppStartup::kPersistenceOff);
  ASSERT_GE(session, 0);
  EXPECT_GT(noCloud, session);
  EXPECT_GT(persistence, noCloud);
  EXPECT_EQ(serviceCalls.calls(), QStringList{QStringLiteral("RestAuthSession::init")});
  // With no cloud values in the configuration the SDK is not initialised, yet the session's init,
  // checked above, still runs.
  EXPECT_TRUE(platform.calls(QString::fromLatin1(channels::kCloudCore), QStringLiteral("initializeApp")).isEmpty());
  const auto settings = platform.calls(QString::fromLatin1(channels::kDocumentStore), QStringLiteral("setSettings"));
  ASSERT_EQ(settings.size(), 1);
  // The default of true makes a missing key fail: persistence has to be switched off explicitly.
  EXPECT_FALSE(settings.front().args.toMap().value(QStringLiteral("persistenceEnabled")).toBool(true));

  // The small start-up window, shown and focused at the end of its preparation.
  ASSERT_TRUE(waitUntil([this] { return windowCalls().contains(QStringLiteral("focus")); }));
  const QStringList calls = windowCalls();
  EXPECT_EQ(calls.first(), QStringLiteral("ensureInitialized"));
  // mid(size - 2) takes the last two calls, so nothing may follow show and focus. With 9 calls it
  // reads positions 7 and 8.
  EXPECT_EQ(calls.mid(calls.size() - 2), (QStringList{QStringLiteral("show"), QStringLiteral("focus")}));
  EXPECT_LT(calls.indexOf(QStringLiteral("waitUntilReadyToShow")), calls.indexOf(QStringLiteral("setSize")));
  EXPECT_LT(calls.indexOf(QStringLiteral("setSize")), calls.indexOf(QStringLiteral("center")));
  const QCborMap window = platform.windowState();
  EXPECT_EQ(window.value(QStringLiteral("title")).toString(), QStringLiteral("Tallora POS"));
  EXPECT_EQ(window.value(QStringLiteral("width")).toInteger(), 600);
  EXPECT_EQ(window.value(QStringLiteral("height")).toInteger(), 350);
  EXPECT_EQ(window.value(QStringLiteral("minWidth")).toInteger(), 0);
  EXPECT_EQ(window.value(QStringLiteral("titleBarStyle")).toString(), QStringLiteral("hidden"));
  // The default of -1 tells a colour that was not set from the expected 0. The same is done below
  // for skipTaskbar, whose default of true would fail the check.
  EXPECT_EQ(window.value(QStringLiteral("backgroundColor")).toInteger(-1), 0);
  EXPECT_FALSE(window.value(QStringLiteral("skipTaskbar")).toBool(true));
  EXPECT_TRUE(window.value(QStringLiteral("visible")).toBool());
  EXPECT_TRUE(window.value(QStringLiteral("focused")).toBool());

  // The performance log starts once the version is known, and names it as the about screen does.
  EXPECT_TRUE(waitUntil([] { return PerfLogService::isStarted(); }));
  QFile perf(platform.supportDir() + QStringLiteral("/perf_log.txt"));
  // The service can report itself started before its file is on the disk, so the file is waited
  // for separately.
  ASSERT_TRUE(waitUntil([&] { return perf.exists(); }));
  ASSERT_TRUE(perf.open(QIODevice::ReadOnly));
  const QString header = QString::fromUtf8(perf.readLine());
  // Accepts, for example, " · Tallora Versión 1.2.3 (compilación 45) · " anywhere in the first
  // line. The numbers are left open so that a new version does not break the test.
  EXPECT_TRUE(QRegularExpression(QStringLiteral(" · Tallora Versión [0-9.]+ \\(compilación \\S+\\) · "))
                  .match(header)
                  .hasMatch())
      << header.toStdString();
}

TEST_F(StartupTest, ADamagedConfigIsSetAsideAndTheProgramStarts) {
  const QString path = platform.supportDir() + QStringLiteral("/install_config.json");
  {
    QDir().mkpath(platform.supportDir());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The brackets are balanced, so the text is well-formed JSON whose only difficulty is its
    // 100,000 levels of nesting. A parser that recursed without a limit could exhaust the stack
    // here; the log is expected to name the nesting as the reason for the refusal.
    f.write("{\"projectId\": " + QByteArray(100'000, '[') + QByteArray(100'000, ']') + ", \"webApiKey\": \"k\"}");
  }
  AppStartup& s = start();
  EXPECT_NE(s.root(), nullptr);
  EXPECT_EQ(s.crashPage(), nullptr);
  EXPECT_EQ(s.problemPage(), nullptr);
  // Kept as it was, under its new name (the new database then wrote a fresh config with its password).
  const QStringList aside = QDir(platform.supportDir()).entryList({QStringLiteral("install_config.json.danado-*")});
  ASSERT_EQ(aside.size(), 1);
  // The size shows that no byte was lost: 200,000 brackets, 14 characters before them
  // ({"projectId": and a space) and 19 after them (from the comma to the closing brace), which
  // makes 33.
  EXPECT_EQ(QFileInfo(QDir(platform.supportDir()).filePath(aside.first())).size(), 200'000 + 33);
  EXPECT_TRUE(log().contains(AppStartup::kConfigSetAside));
  EXPECT_TRUE(log().contains(QStringLiteral("niveles de anidamiento")));
}

TEST_F(StartupTest, DataThatCannotBeUsedIsSaidBeforeTheSignInAndNothingIsWritten) {
  const char* const damaged = "está dañado o no es una base de datos";
  const char* const restore = "Restaure la última copia de seguridad";
  const char* const cannotOpen = "No se pudo abrir la base de datos.";
  const char* const readOnly = "es de solo lectura";
  // Each case prepares the files, then names a piece of the expected reason and of the expected
  // action. aboutTheConfig selects which file the page must name, and openedBefore sets the
  // preference that says a database was already made here. Cases that leave openedBefore out get
  // false.
  const struct {
    const char* name;
    std::function<void(const QString& db, const QString& config)> prepare;
    const char* reason;
    const char* action;
    bool aboutTheConfig;
    bool openedBefore = false;
  } cases[] = {
      {"a read-only file never opened here",
       [](const QString& db, const QString&) {
         createRealDatabase(db);
         // Only the file loses its write permission; the folder stays writable, so side files
         // could still be created there. The checks at the end of the loop make sure that none
         // remain.
         QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
       },
       cannotOpen, readOnly, false},
      {"a read-only file opened before",
       [](const QString& db, const QString&) {
         createRealDatabase(db);
         QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
       },
       cannotOpen, readOnly, false, true},
      {"a page of random bytes in the middle",
       [](const QString& db, const QString&) {
         createRealDatabase(db);
         QByteArray noise(4096, '\0');
         // A fixed formula instead of a random source, so each run damages the file in the same
         // way. The bytes begin 13, 151, 38: for i = 1, 7932 % 251 = 151.
         for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
         // The divisions are whole, so the offset falls on the start of a page: a file of 41 pages
         // gives 41 / 2 = 20 and offset 81,920. The first page is untouched, so the file still
         // looks like a database and the damage has to be found further in.
         overwrite(db, (QFileInfo(db).size() / 4096 / 2) * 4096, noise);
       },
       damaged, restore, false, true},
      {"a truncated file",
       [](const QString& db, const QString&) {
         createRealDatabase(db);
         // The header survives in the first third, but it describes more pages than the file now
         // has.
         QFile::resize(db, QFileInfo(db).size() / 3);
       },
       damaged, restore, false, true},
      {"an empty file after the first start",
       [](const QString& db, const QString&) {
         // Opening for writing is enough to create a file of 0 bytes. SQLite takes such a file for
         // a new, empty database, so what makes it damage here is the mark that a database was
         // made before.
         QFile f(db);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
       },
       damaged, restore, false, true},
      {"a newer version's database",
       [](const QString& db, const QString&) {
         sqlite3* raw = nullptr;
         ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &raw), SQLITE_OK);
         // user_version is where the schema number is read from: 75 has to appear in the reason
         // shown. WAL mode is stored in the file, so even a refused opening could leave side files
         // next to it.
         sqlite3_exec(raw, "PRAGMA journal_mode = WAL; CREATE TABLE t(x); PRAGMA user_version = 75", nullptr, nullptr,
                      nullptr);
         sqlite3_close(raw);
       },
       "versión más reciente de Tallora POS (esquema 75", "Instale la versión más reciente", false},
      {"random bytes",
       [](const QString& db, const QString&) {
         QFile f(db);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         QByteArray noise(8192, '\0');
         // The same sequence as above, but from the first byte, so the file does not even have the
         // SQLite header. It is refused without any mark of an earlier start.
         for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
         f.write(noise);
       },
       "está dañado o no es una base de datos", "Restaure la última copia de seguridad", false},
      {"a configured password that is not six digits",
       [](const QString&, const QString& config) {
         QFile f(config);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         // The value is text but not six digits. No database is prepared here, so this case also
         // checks that none is created while the configuration is refused.
         f.write(R"({"initialAdminPassword": " a "})");
       },
       "exactamente seis dígitos", "Corrija ese valor", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestEngine& fresh = platform;
    // The log file lives in the documents folder, so the log is stopped before that folder is
    // removed.
    LocalLogService::stop();
    QDir(fresh.documentsDir()).removeRecursively();
    QDir(fresh.supportDir()).removeRecursively();
    QDir().mkpath(fresh.documentsDir());
    QDir().mkpath(fresh.supportDir());
    const QString db = fresh.documentsDir() + QStringLiteral("/app_database.sqlite");
    const QString config = fresh.supportDir() + QStringLiteral("/install_config.json");
    c.prepare(db, config);
    if (c.openedBefore) fresh.setPreference(QString::fromLatin1(kDatabaseCreatedKey), true);
    // Taken after the preparation and before the start, so it lists exactly what the case made.
    // The database bytes read below stay empty when the case has no database file.
    const QStringList before = QDir(fresh.documentsDir()).entryList(QDir::Files);
    QByteArray dbBytes;
    if (QFile f(db); f.open(QIODevice::ReadOnly)) dbBytes = f.readAll();

    StartupOptions options;
    options.view = &view;
    options.messenger = fresh.messenger();
    options.time = &clock;
    startup = std::make_unique<AppStartup>(std::move(options));
    startup->start();
    ASSERT_TRUE(waitUntil([this] { return startup->isFinished(); }));
    pumpEvents();

    // The reason, what to do and the file, instead of the application (and its sign-in).
    StartupProblemPage* page = startup->problemPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(startup->root(), nullptr);
    EXPECT_EQ(startup->crashPage(), nullptr);
    EXPECT_TRUE(page->isVisibleTo(&view));
    EXPECT_TRUE(page->problem().reason.contains(QString::fromUtf8(c.reason))) << page->problem().reason.toStdString();
    EXPECT_TRUE(page->problem().action.contains(QString::fromUtf8(c.action))) << page->problem().action.toStdString();
    // The page shows the path the way the platform writes it, so the expected one is converted
    // too.
    EXPECT_EQ(page->problem().file, QDir::toNativeSeparators(c.aboutTheConfig ? config : db));
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("LoginDialog")), nullptr);
    // Nothing written: the database as it was, no side file left, none created
    // (the refused connection's own side files go when the worker closes it).
    QStringList after;
    // The list is read again on each turn, because side files may disappear only some time after
    // the page is shown. The error log is left out: it is the one file that the start-up may add.
    EXPECT_TRUE(waitUntil([&] {
      after = QDir(fresh.documentsDir()).entryList(QDir::Files);
      after.removeAll(QStringLiteral("pos_error_log.txt"));
      return after == before;
    })) << after.join(QLatin1Char(' ')).toStdString();
    QByteArray now;
    if (QFile f(db); f.open(QIODevice::ReadOnly)) now = f.readAll();
    // Compares contents as well as names. In the case without a database both are empty, and the
    // list above has already shown that no file was created.
    EXPECT_TRUE(now == dbBytes);
    // The start-up has to be gone before the next case deletes the folders. The page belongs to it
    // and must not be used after this.
    endStartup();
    pumpEvents();
    // An empty value clears the mark, so a case that expects a database never opened before does
    // not inherit it from the previous one.
    fresh.setPreference(QString::fromLatin1(kDatabaseCreatedKey), QCborValue());
  }
}

TEST_F(StartupTest, TheInterfaceMountedWhileTheFileWasCheckedGivesWayAndItsFailuresAreNotCrashes) {
  const QString db = platform.documentsDir() + QStringLiteral("/app_database.sqlite");
  QDir().mkpath(platform.documentsDir());
  createRealDatabase(db);
  QByteArray noise(4096, '\0');
  for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
  // The page in the middle is damaged and the header is whole, so the fault shows up when the
  // contents are checked and not at the first read of the file.
  overwrite(db, (QFileInfo(db).size() / 4096 / 2) * 4096, noise);
  platform.setPreference(QString::fromLatin1(kDatabaseCreatedKey), true);
  AppStartup& s = start();
  ASSERT_NE(s.problemPage(), nullptr);
  EXPECT_EQ(s.root(), nullptr);
  // Legible on its dark ground under the style sheet the interface left.
  for (const char* name : {"problemTitle", "problemReason", "problemAction", "problemFile"}) {
    auto* label = s.problemPage()->findChild<QLabel*>(QString::fromLatin1(name));
    ASSERT_NE(label, nullptr) << name;
    // The colours of a style sheet reach the palette when the widget is polished, which otherwise
    // happens when it is first shown. Lightness goes from 0 to 255, so more than 200 means nearly
    // white text.
    label->ensurePolished();
    EXPECT_GT(label->palette().color(QPalette::WindowText).lightness(), 200) << name;
  }
  EXPECT_TRUE(log().contains(AppStartup::kUnusableData));
  // Work of the interface that was taken down can still fail against the refused database. Such
  // failures must not be logged as a crash or replace the problem page.
  EXPECT_FALSE(log().contains(AppStartup::kFatalCrash)) << log().toStdString();
  EXPECT_EQ(s.crashPage(), nullptr);
  EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("LoginDialog")), nullptr);
  platform.setPreference(QString::fromLatin1(kDatabaseCreatedKey), QCborValue());
}

// Once a database was made, no file where it was is said before the sign-in,
// whichever of the two folders still knows it was made; nothing is created
// until the page's choice is confirmed, and then the program goes on.
TEST_F(StartupTest, AMissingDatabaseIsSaidAndANewOneIsMadeOnlyByThePagesChoice) {
  const QString key = QString::fromLatin1(kDatabaseCreatedKey);
  const QString db = platform.documentsDir() + QStringLiteral("/app_database.sqlite");
  // A first start leaves both marks: the preference and the record beside the file.
  start();
  ASSERT_NE(startup->root(), nullptr);
  // The preference is written without holding up the start-up, so it can arrive after the body has
  // finished.
  ASSERT_TRUE(waitUntil([&] { return platform.preferences().value(key).toBool(); }));
  endStartup();
  pumpEvents();
  EXPECT_TRUE(QFileInfo::exists(platform.documentsDir() + QStringLiteral("/app_database.state.json")));

  // What still knows about the database differs by case. When the folder is renamed, its record
  // goes with it and the preference remains. When only the file is moved, both remain. When the
  // support folder is lost, the preference is cleared too, and the record beside the missing file
  // is all that is left.
  const struct {
    const char* name;
    bool folderRenamed;
    bool supportLost;
  } cases[] = {
      {"documents folder renamed", true, false},
      {"file moved", false, false},
      {"file moved and the support folder lost too", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LocalLogService::stop();
    // A sibling of the documents folder. It is removed first because an earlier run may have left
    // it, and the rename below fails if the target exists.
    const QString renamed = platform.documentsDir() + QStringLiteral("-Documentos");
    QDir(renamed).removeRecursively();
    QDir(platform.documentsDir()).removeRecursively();
    QDir(platform.supportDir()).removeRecursively();
    QDir().mkpath(platform.documentsDir());
    QDir().mkpath(platform.supportDir());
    createRealDatabase(db);
    platform.setPreference(key, c.supportLost ? QCborValue() : QCborValue(true));
    if (c.folderRenamed) {
      ASSERT_TRUE(QDir().rename(platform.documentsDir(), renamed));
    } else {
      const QString moved = platform.documentsDir() + QStringLiteral("/../moved.sqlite");
      // QFile::rename does not overwrite, so the file moved by an earlier case has to go first.
      QFile::remove(moved);
      ASSERT_TRUE(QFile::rename(db, moved));
    }
    if (c.supportLost) QDir(platform.supportDir()).removeRecursively();
    // The record of the database made here stays where it was (it is what still knows).
    QStringList before = QDir(platform.documentsDir()).entryList(QDir::Files | QDir::Hidden);
    before.removeAll(QStringLiteral("pos_error_log.txt"));

    start();
    StartupProblemPage* page = startup->problemPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(startup->root(), nullptr);
    EXPECT_EQ(page->problem().title, QStringLiteral("Tallora POS no encuentra sus datos"));
    EXPECT_TRUE(page->problem().action.contains(QStringLiteral("restaure la última copia de seguridad")));
    EXPECT_EQ(page->problem().file, QDir::toNativeSeparators(db));
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("LoginDialog")), nullptr);
    // Nothing of the database made: at most the log, where the folder is there.
    // A missing folder is not made again (the user puts the renamed one back).
    QStringList made = QDir(platform.documentsDir()).entryList(QDir::Files | QDir::Hidden);
    made.removeAll(QStringLiteral("pos_error_log.txt"));
    EXPECT_EQ(made, before);
    if (c.folderRenamed) {
      EXPECT_FALSE(QFileInfo::exists(platform.documentsDir()));
    }

    // The choice asks first; cancelling it leaves everything as it was.
    auto* choice = page->findChild<QPushButton*>(QStringLiteral("problemChoice"));
    auto* confirmation = page->findChild<QWidget*>(QStringLiteral("problemConfirmation"));
    ASSERT_NE(choice, nullptr);
    ASSERT_NE(confirmation, nullptr);
    EXPECT_TRUE(choice->isVisibleTo(page));
    EXPECT_FALSE(confirmation->isVisibleTo(page));
    choice->click();
    EXPECT_TRUE(confirmation->isVisibleTo(page));
    page->findChild<QPushButton*>(QStringLiteral("problemCancel"))->click();
    EXPECT_FALSE(confirmation->isVisibleTo(page));
    pumpEvents();
    EXPECT_FALSE(QFileInfo::exists(db));
    // The same page object is still in place after cancelling: the start-up has neither gone on
    // nor built a second page.
    EXPECT_EQ(startup->problemPage(), page);

    choice->click();
    page->findChild<QPushButton*>(QStringLiteral("problemConfirm"))->click();
    // isFinished alone could still be true from the run that ended on the problem page, so the
    // root is required as well. It is the same start-up that goes on, not a new one.
    ASSERT_TRUE(waitUntil([this] { return startup->isFinished() && startup->root() != nullptr; }));
    EXPECT_TRUE(waitUntil([this] { return startup->problemPage() == nullptr; }));
    // In the renamed case this also shows that the missing folder is made now, after the
    // confirmation, and not before.
    EXPECT_TRUE(QFileInfo(db).size() > 0);
    EXPECT_EQ(startup->crashPage(), nullptr);
    EXPECT_TRUE(log().contains(AppStartup::kNewDatabaseChosen));
    // The new database leaves the mark again, including where it had been lost, so a later start
    // would also notice if this one went missing.
    EXPECT_TRUE(waitUntil([&] { return platform.preferences().value(key).toBool(); }));
    endStartup();
    pumpEvents();
  }
  platform.setPreference(key, QCborValue());
}

// A first start that cannot write the configuration on a full disk says so;
// nothing is wrong with the configuration itself.
TEST_F(StartupTest, AFullDiskAtTheFirstStartIsSaidForWhatItIs) {
  // Held in an optional so that the fault can be ended right after the start, while the test goes
  // on. in_place builds it inside the optional, without a temporary that would have to be moved or
  // copied.
  std::optional<ScopedFileWriteFault> diskFull(std::in_place, 0, ENOSPC);
  AppStartup& s = start();
  diskFull.reset();
  ASSERT_NE(s.problemPage(), nullptr);
  EXPECT_EQ(s.problemPage()->problem().title, QStringLiteral("Tallora POS no puede guardar su configuración"));
  EXPECT_TRUE(s.problemPage()->problem().reason.contains(QStringLiteral("El disco está lleno")))
      << s.problemPage()->problem().reason.toStdString();
}

TEST_F(StartupTest, WithCloudValuesTheSdkIsInitialisedWithTheProject) {
  writeCloudConfig();
  start();
  const auto init = platform.calls(QString::fromLatin1(channels::kCloudCore), QStringLiteral("initializeApp"));
  // Exactly one call: a second initialisation in the same start would fail here.
  ASSERT_EQ(init.size(), 1);
  const QCborMap options = init.front().args.toMap().value(QStringLiteral("options")).toMap();
  EXPECT_EQ(options.value(QStringLiteral("projectId")).toString(), QStringLiteral("talloracloud"));
  EXPECT_FALSE(log().contains(AppStartup::kNoCloudConfig));
  EXPECT_TRUE(startup->root());
}

TEST_F(StartupTest, AnIdentityServiceThatDoesNotAnswerDoesNotHoldTheWindow) {
  // Accepts the connection and never answers.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  std::vector<QTcpSocket*> held;
  // The sockets are kept, so the connection stays open and the client sees silence and not a
  // closed connection, which would fail at once and hide the wait. They are children of the server
  // and go with it.
  QObject::connect(&silent, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* socket = silent.nextPendingConnection()) held.push_back(socket);
  });
  const QString identity = QStringLiteral("http://127.0.0.1:%1/identity").arg(silent.serverPort());
  QFile f(platform.supportDir() + QStringLiteral("/install_config.json"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // arg replaces both %1 marks with the same address, so the sign-up and the renewal of tokens
  // both go to the silent server.
  f.write(QStringLiteral(R"({"projectId": "talloracloud", "webApiKey": "clave", "initialAdminPassword": "482913",
                             "endpoints": {"identity": "%1", "token": "%1"}})")
              .arg(identity)
              .toUtf8());
  f.close();

  AppStartup& s = start();
  ASSERT_TRUE(s.isMounted());
  // A copy, because the session is still asked about its identity after the start-up has returned.
  // It is released at the end, once the start-up is gone.
  RestAuthSession auth = s.cloudClients().auth;
  EXPECT_TRUE(held.size() == 1 || waitUntil([&] { return !held.empty(); }));
  // The start-up did not wait for the identity service: the splash runs its
  // local steps on (its pauses on the test clock) with no identity yet.
  EXPECT_FALSE(auth.hasIdentity());
  // The splash is looked up again on each call, since it may not be there yet or may already be
  // gone. Without it the answer is false, not a read through a null pointer.
  const auto lastStep = [this] {
    const SplashScreen* splash = view.findChild<SplashScreen*>();
    return splash && splash->statusText() == QStringLiteral("Iniciando Tallora...");
  };
  EXPECT_TRUE(waitUntil(
      [&] {
        clock.advance(50);
        return lastStep();
      },
      30'000));
  EXPECT_FALSE(auth.hasIdentity());
  // The sign-up left running in the background ends on its request timeout (on
  // the test clock) before the start-up goes, so nothing waiting on it outlives
  // this test's state.
  EXPECT_TRUE(waitUntil(
      [&] {
        clock.advance(50);
        return log().contains(RestAuthSession::kSignUpFailed);
      },
      30'000));
  endStartup();
  auth.reset();
}

TEST_F(StartupTest, ReportEmailsLeaveForTheConfiguredFunctionsEndpoint) {
  fake_cloud::FakeCloudServer server;
  ASSERT_TRUE(server.start());
  int sent = 0;
  server.function(QString::fromLatin1(EmailService::kFunctionName),
                  [&sent](const nlohmann::ordered_json&, const fake_cloud::HttpRequest&) {
                    ++sent;
                    return fake_cloud::HttpResponse::callableResult({{"ok", true}});
                  });
  {
    QFile f(platform.supportDir() + QStringLiteral("/install_config.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only the functions endpoint is given. The rest of the configuration is left to the start-up,
    // which must still hand out a client that points at this server.
    f.write(QByteArray(R"({"endpoints": {"functions": ")") + server.functionsBaseUrl().toUtf8() + R"("}})");
  }
  start();
  const CallableFunctions functions = startup->cloudClients().functions;
  EXPECT_EQ(functions.client()->functionsBaseUrl(), server.functionsBaseUrl());

  testing_support::TempDir tmp;
  const QString pdf = tmp.filePath(QStringLiteral("planilla_3.pdf"));
  {
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 planilla");
  }
  // Goes through the client the start-up built, so the count of one shows that the configured
  // address is really used for sending and not merely stored.
  testing_support::runTask(EmailService::sendPayrollEmail(functions, pdf, QStringLiteral("Panadería La Espiga"), 3,
                                                          QStringLiteral("duena@example.com")));
  EXPECT_EQ(sent, 1);

  // The client belongs to this start-up: once it is gone, nothing points at the server.
  endStartup();
  EXPECT_NE(functions.client()->functionsBaseUrl(), server.functionsBaseUrl());
}

TEST_F(StartupTest, UploadsRunFiveSecondsAfterStartThenEveryFiveMinutes) {
  start();
  // Drops the session's init, noted during the start, so that the lists below hold only what the
  // timers cause.
  serviceCalls.clear();
  // One millisecond short of the 5,000 of the first upload. The single millisecond added next has
  // to set it off, which fixes the delay exactly.
  clock.advance(4'999);
  pumpEvents();
  EXPECT_TRUE(serviceCalls.calls().isEmpty());
  EXPECT_FALSE(log().contains(AppStartup::kSyncStarting));

  clock.advance(1);
  pumpEvents();
  EXPECT_TRUE(log().contains(AppStartup::kSyncStarting));
  // The repairs read the preferences and the database before the pass starts.
  SyncManager* sync = startup->syncManager();
  // The first pass runs its steps one after another with reads in between, so the calls do not all
  // arrive with the timer. The wait also lasts until the manager is idle, so that nothing of this
  // pass falls into the next list.
  ASSERT_TRUE(waitUntil([this, sync] { return serviceCalls.calls().size() >= 3 && !sync->isBusy(); }));
  EXPECT_EQ(serviceCalls.calls(), (QStringList{QStringLiteral("SyncManager::repairFalselySyncedSales"),
                                               QStringLiteral("SyncManager::repairCloudSaleDates"),
                                               QStringLiteral("SyncManager::processPendingSales")}));

  const QStringList recurring{QStringLiteral("SyncManager::processPendingSales"),
                              QStringLiteral("SupportChatService::retryPendingCloses")};
  serviceCalls.clear();
  // The five minutes count from the start, not from the first pass: 5,000 + 294,999 = 299,999, and
  // one more millisecond reaches 300,000. Both repairs are missing from the recurring list,
  // because they belong to the first pass alone.
  clock.advance(300'000 - 5'000 - 1);
  pumpEvents();
  EXPECT_TRUE(serviceCalls.calls().isEmpty());
  clock.advance(1);
  pumpEvents();
  EXPECT_EQ(serviceCalls.calls(), recurring);
  // The pass has to end before the next interval, so that the second one is seen from an idle
  // manager.
  ASSERT_TRUE(waitUntil([sync] { return !sync->isBusy(); }));
  serviceCalls.clear();
  clock.advance(300'000);
  pumpEvents();
  EXPECT_EQ(serviceCalls.calls(), recurring);
  // The line belongs to the first pass: the two recurring ones do not repeat it.
  EXPECT_EQ(log().count(AppStartup::kSyncStarting), 1);
}

TEST_F(StartupTest, AnErrorBeforeMountingShowsTheCrashPageOnceAndLaterErrorsAreOnlyLogged) {
  writeCloudConfig();
  // The answer is set before the start, since the call it makes fail is part of the start-up body.
  platform.answerError(QString::fromLatin1(channels::kCloudCore), QStringLiteral("initializeApp"),
                       QStringLiteral("sdk-failed"), QStringLiteral("el SDK no respondió"));
  AppStartup& s = start();
  // The crash page counts as mounted too, so isMounted does not by itself mean that the
  // application is there: root() is null.
  EXPECT_TRUE(s.isMounted());
  EXPECT_EQ(s.root(), nullptr);
  ASSERT_NE(s.crashPage(), nullptr);
  EXPECT_TRUE(s.crashPage()->error().contains(QStringLiteral("el SDK no respondió")));
  EXPECT_TRUE(s.crashPage()->stackTrace().contains(QStringLiteral("paso 4")));
  const auto title = s.crashPage()->findChild<QLabel*>(QStringLiteral("crashTitle"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("Tallora POS no pudo iniciar"));
  // The body stopped at the failing step.
  EXPECT_TRUE(serviceCalls.calls().isEmpty());
  // No upload timer was set, so advancing the clock later could not start an upload behind the
  // crash page.
  EXPECT_EQ(clock.pendingTimers(), 0);
  EXPECT_TRUE(log().contains(AppStartup::kFatalCrash));

  // A task nobody awaits, which fails after the page is up. The count of 2 below is one line for
  // each error, while the number of pages stays at 1.
  detach(failLater(QStringLiteral("segundo error")), QStringLiteral("prueba"));
  pumpEvents();
  EXPECT_EQ(view.findChildren<StartupCrashPage*>().size(), 1);
  EXPECT_EQ(log().count(AppStartup::kFatalCrash), 2);
  EXPECT_TRUE(log().contains(QStringLiteral("segundo error")));
}

TEST_F(StartupTest, AfterMountingAnUnawaitedErrorIsLoggedAndTheScreenStays) {
  AppStartup& s = start();
  AppRootView* root = s.root();
  // The second argument names the task. It comes back in the log after "tarea sin esperar", which
  // is how an error is traced to the place that started it.
  detach(failLater(QStringLiteral("falló un botón")), QStringLiteral("botón"));
  pumpEvents();
  EXPECT_EQ(s.crashPage(), nullptr);
  EXPECT_EQ(s.root(), root);
  EXPECT_TRUE(root->isVisibleTo(&view));
  const QString text = log();
  EXPECT_TRUE(text.contains(AppStartup::kFatalCrash));
  EXPECT_TRUE(text.contains(QStringLiteral("ERROR: falló un botón")));
  EXPECT_TRUE(text.contains(QStringLiteral("tarea sin esperar: botón")));
}

TEST_F(StartupTest, AFailedPersistenceSwitchIsLoggedAndStartUpGoesOn) {
  // Only the switch is made to fail. The two log lines exclude each other: the failure is noted
  // and the line that says persistence is off must not appear.
  platform.answerError(QString::fromLatin1(channels::kDocumentStore), QStringLiteral("setSettings"),
                       QStringLiteral("unsupported"), QStringLiteral("sin almacén"));
  AppStartup& s = start();
  EXPECT_NE(s.root(), nullptr);
  EXPECT_TRUE(log().contains(AppStartup::kPersistenceFailed));
  EXPECT_FALSE(log().contains(AppStartup::kPersistenceOff));
}

TEST_F(StartupTest, RenderingErrorsAreLoggedAndTheApplicationKeepsRunning) {
  AppStartup& s = start();
  // Qt's own messages stand for painting errors here: the start-up picks them up from Qt's logging
  // and writes them to the program's log. Only the critical level is treated as a crash, so the
  // warning below leaves the count at 1.
  qCritical("QPainter: el dispositivo de pintura no responde");
  pumpEvents();
  EXPECT_TRUE(log().contains(AppStartup::kRenderingCrash));
  EXPECT_TRUE(log().contains(QStringLiteral("ERROR: QPainter: el dispositivo de pintura no responde")));
  EXPECT_NE(s.root(), nullptr);
  EXPECT_EQ(s.crashPage(), nullptr);
  qWarning("solo un aviso");  // warnings are not rendering crashes
  EXPECT_EQ(log().count(AppStartup::kRenderingCrash), 1);
}

TEST(SpanishToolkitTest, QtsOwnDialogsAndPickersSpeakSpanish) {
  // The numbers the app writes never read the default locale; the rest of the
  // run keeps it as it was, also when an assertion ends this test early.
  struct KeepLocale {
    const QLocale before;
    ~KeepLocale() { QLocale::setDefault(before); }
  } keep;
  ASSERT_TRUE(installSpanishToolkit()) << "Qt's Spanish translation (qt6-translations-l10n) is missing";
  // Created after the installation, because a widget takes the default locale when it is built.
  QCalendarWidget calendar;
  EXPECT_EQ(calendar.locale().monthName(12), QStringLiteral("diciembre"));
  EXPECT_EQ(calendar.locale().dayName(1, QLocale::ShortFormat), QStringLiteral("lun"));
  EXPECT_EQ(calendar.firstDayOfWeek(), Qt::Monday);
  QFileDialog dialog;
  // The system's own dialog has no Qt labels to look up, so Qt's version is asked for. The & in
  // the expected text marks the shortcut letter and is part of the label.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  const struct {
    const char* label;
    const char* text;
  } labels[] = {{"lookInLabel", "Ver en:"},
                {"fileNameLabel", "&Nombre de fichero:"},
                {"fileTypeLabel", "Ficheros de tipo:"}};
  for (const auto& l : labels) {
    auto* shown = dialog.findChild<QLabel*>(QString::fromLatin1(l.label));
    ASSERT_NE(shown, nullptr) << l.label;
    EXPECT_EQ(shown->text(), QString::fromUtf8(l.text)) << l.label;
  }
}

TEST_F(StartupTest, WithoutPackageInformationTheLogSaysSoAndThePerfLogStillStarts) {
  // With no one answering on the channel, the version cannot be read. The log then opens with "v?"
  // and the performance log, which waits for the version, must not wait forever.
  platform.unregister(QString::fromLatin1(channels::kPackageInfo));
  AppStartup& s = start();
  EXPECT_NE(s.root(), nullptr);
  EXPECT_TRUE(log().contains(QStringLiteral("=== INICIO DE SESIÓN APP POS === v?")));
  EXPECT_TRUE(waitUntil([] { return PerfLogService::isStarted(); }));
}

TEST_F(StartupTest, TheLogsItStartedStopWithItAndALogOpenedBeforeStaysOpen) {
  start();
  ASSERT_TRUE(waitUntil([] { return PerfLogService::isStarted(); }));
  EXPECT_TRUE(LocalLogService::isStarted());
  endStartup();
  EXPECT_FALSE(PerfLogService::isStarted());
  EXPECT_FALSE(LocalLogService::isStarted());
  EXPECT_TRUE(LocalLogService::filePath().isEmpty());
  pumpEvents();

  // The log someone else opened is theirs to stop.
  testing_support::runTask(
      LocalLogService::init(platform.documentsDir(), QStringLiteral("1.0.0"), QStringLiteral("1")));
  start();
  ASSERT_TRUE(waitUntil([] { return PerfLogService::isStarted(); }));
  endStartup();
  EXPECT_FALSE(PerfLogService::isStarted());
  EXPECT_TRUE(LocalLogService::isStarted());
  EXPECT_FALSE(LocalLogService::filePath().isEmpty());
}

TEST_F(StartupTest, WhatKilledWritesLeftInTheProgramsFoldersGoesAndTheLogSaysSo) {
  // Returns a result instead of asserting, since it is called from an ASSERT that adds the path.
  // The fixed 1000 bytes are the size that the log line must report later.
  const auto make = [](const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(1000, 'x')) == 1000;
  };
  const QStringList leftovers{platform.documentsDir() + QStringLiteral("/auto_backup_20261218_1000.json.tmp-k3x9a"),
                              platform.supportDir() + QStringLiteral("/install_config.json.tmp-0")};
  // Folders other programs share, and another folder; a file that only looks alike.
  testing_support::TempDir elsewhere;
  // The first three have names like a leftover's but lie outside the two folders that are cleaned.
  // The last lies inside one of them, so it is kept for its name alone.
  const QStringList kept{platform.tempDir() + QStringLiteral("/ticket.pdf.tmp-zz1"),
                         platform.downloadsDir() + QStringLiteral("/reporte.pdf.tmp-b"),
                         elsewhere.filePath(QStringLiteral("auto_backup.json.tmp-1")),
                         platform.documentsDir() + QStringLiteral("/notas.tmp-ABC")};
  for (const QString& path : leftovers + kept) ASSERT_TRUE(make(path)) << path.toStdString();
  // Another copy's write going on in its own folder: held, so it stays.
  AtomicFile live(platform.documentsDir() + QStringLiteral("/respaldo_en_curso.json"));
  live.write("vivo");

  start();
  // The clean-up runs in the background and logs one line per file, so the wait is for exactly two
  // lines. A third would mean that it removed something else.
  ASSERT_TRUE(waitUntil([&] { return log().count(kLeftoverTempFileRemoved) == leftovers.size(); }))
      << log().toStdString();
  for (const QString& path : leftovers) {
    EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(log().contains(kLeftoverTempFileRemoved + path + QStringLiteral(" (1000 bytes)")))
        << log().toStdString();
  }
  for (const QString& path : kept) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
  live.commit();
  EXPECT_TRUE(QFileInfo::exists(platform.documentsDir() + QStringLiteral("/respaldo_en_curso.json")));
}

TEST_F(StartupTest, TheAlertSoundIsTheSystemBeepUnlessTheOptionsGiveOne) {
  start();
  // Checks only that there is a sound to play, without playing it.
  EXPECT_TRUE(startup->container()->ref().read(alertSoundProvider).play);
  endStartup();
  pumpEvents();

  int sounds = 0;
  // The override replaces the provider in the container of this start-up. The count of 1 after a
  // single call also shows that starting made no sound. The counter is held by reference, so the
  // sound must not be played after the test body ends.
  start({alertSoundProvider.overrideWith([&sounds](Ref&) { return AlertSound{[&sounds] { ++sounds; }}; })});
  startup->container()->ref().read(alertSoundProvider).play();
  EXPECT_EQ(sounds, 1);
}

}  // namespace
