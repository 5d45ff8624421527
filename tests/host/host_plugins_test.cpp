// The host's native services, registered as the host does, called through the
// App facades.
#include "register_plugins.h"

#include "base/platform/ble_central.h"
#include "base/platform/cloud_core.h"
#include "base/platform/file_selector.h"
#include "base/platform/package_info.h"
#include "base/platform/path_provider.h"
#include "base/platform/preferences.h"
#include "base/platform/printer_list.h"
#include "testsupport/platform/screen_info.h"
#include "base/platform/sunmi_channel.h"
#include "base/platform/url_launcher.h"
#include "base/platform/window_manager.h"

#include <engine/binary_messenger.h>
#include <engine/plugin_registry.h>

#include <QApplication>
#include <QBluetoothLocalDevice>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/async_test.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"
#include "support/test_engine.h"

namespace {

using testing_support::runTask;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// A host as Tallora builds it (window, view, registry) over folders in a temporary directory.
class HostServices {
public:
  explicit HostServices(const TempDir& dir)
      : documents_("TALLORA_DOCUMENTS_DIR", dir.filePath(QStringLiteral("documents"))),
        support_("TALLORA_SUPPORT_DIR", dir.filePath(QStringLiteral("support"))),
        temp_("TALLORA_TEMP_DIR", dir.filePath(QStringLiteral("tmp"))),
        downloads_("TALLORA_DOWNLOADS_DIR", dir.filePath(QStringLiteral("downloads"))),
        view_(new QWidget),
        registry_(&messenger_.hostSide(), view_),
        previous_(Platform::messenger()) {
    // The window takes ownership of the view and deletes it, which is why view_ is a plain
    // pointer. The view is in place before the plugins register against it.
    window_.setCentralWidget(view_);
    window_.setGeometry(100, 100, 800, 600);
    RegisterGeneratedPlugins(&registry_);
    // The facades reach the host through one process-wide messenger, so the app side is set only
    // once the host side has its plugins. The former messenger was saved in previous_ before this
    // line replaces it.
    Platform::setMessenger(&messenger_.appSide());
  }
  ~HostServices() {
    // The registrars go while the messenger, view and window still exist, since the members are
    // destroyed only after this body.
    registry_.clearRegistrars();
    Platform::setMessenger(previous_);
  }
  QMainWindow& window() { return window_; }
  engine::PluginRegistry& registry() { return registry_; }

private:
  // Declaration order is also construction order: registry_ is built from messenger_ and view_, so
  // it must come after both, and it is destroyed before them. The variables come first, so the
  // folders are already redirected when the services are registered.
  ScopedEnv documents_, support_, temp_, downloads_;
  engine::EngineMessenger messenger_;
  QMainWindow window_;
  QWidget* view_;
  engine::PluginRegistry registry_;
  engine::BinaryMessenger* previous_;
};

// Gives each test a new temporary folder and a host over it. dir is declared before host because
// the host is built from it, and so the host is destroyed before the folder.
class HostPluginsTest : public ::testing::Test {
protected:
  TempDir dir;
  std::unique_ptr<HostServices> host = std::make_unique<HostServices>(dir);
};

TEST_F(HostPluginsTest, DirectoriesFollowTheEnvironmentAndOnlyTheDocumentsFolderIsNotMade) {
  // The documents folder is the program's to make with its database: one that
  // went missing is not made again, empty, by asking where it is.
  const QString documents = runTask(PathProvider().getApplicationDocumentsDirectory());
  EXPECT_EQ(documents, dir.filePath(QStringLiteral("documents")));
  EXPECT_FALSE(QFileInfo::exists(documents));
  EXPECT_EQ(runTask(PathProvider().getApplicationSupportDirectory()), dir.filePath(QStringLiteral("support")));
  EXPECT_TRUE(dir.exists(QStringLiteral("support")));
  EXPECT_EQ(runTask(PathProvider().getTemporaryDirectory()), dir.filePath(QStringLiteral("tmp")));
  EXPECT_EQ(runTask(PathProvider().getDownloadsDirectory()), dir.filePath(QStringLiteral("downloads")));

  const PackageInfo info = runTask(PackageInfo::fromPlatform());
  EXPECT_EQ(info.appName, QStringLiteral("Tallora POS"));
  EXPECT_EQ(info.version, QStringLiteral(TALLORA_VERSION));
  EXPECT_EQ(info.buildNumber, QStringLiteral(TALLORA_BUILD_NUMBER));
}

// Six keys are set one after the other and temporary is removed again, so five stay. prefs is
// taken by value and lives in the coroutine's frame until the last step is done.
QCoro::Task<void> storeEveryKind(Preferences prefs) {
  co_await prefs.setString(QStringLiteral("support_chat_name"), QStringLiteral("Ana Núñez"));
  co_await prefs.setInt(QStringLiteral("update_skip_count"), 3);
  co_await prefs.setDouble(QStringLiteral("ratio"), 2.0);
  co_await prefs.setBool(QStringLiteral("flag"), true);
  const QStringList ids{QStringLiteral("a"), QStringLiteral("b")};
  co_await prefs.setStringList(QStringLiteral("dismissed_notification_ids"), ids);
  co_await prefs.setString(QStringLiteral("temporary"), QStringLiteral("x"));
  co_await prefs.remove(QStringLiteral("temporary"));
}

// Gives the permission bits alone, for example 0600 from a stat mode of 0100600, or -1 when the
// file cannot be looked up, which no permission value equals.
int modeOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return int(st.st_mode & 0777);
}

TEST_F(HostPluginsTest, PreferencesPersistInTheSupportFolderWithTheirTypes) {
  runTask(storeEveryKind(Preferences()));
  const QString file = dir.filePath(QStringLiteral("support/shared_preferences.json"));
  EXPECT_EQ(modeOf(file), 0600);

  // A new host process reads the same values back.
  host.reset();
  // The old host has to be gone before the new one is built. With a plain assignment the new host
  // would be built first, and the old one's destructor would then put back its own saved messenger
  // and cut the facades off from the new host.
  host = std::make_unique<HostServices>(dir);
  const QVariantMap all = runTask(Preferences().getAll());
  EXPECT_EQ(all.size(), 5);
  EXPECT_EQ(all.value(QStringLiteral("support_chat_name")).toString(), QStringLiteral("Ana Núñez"));
  // The integer 3 must come back as LongLong while the whole number 2.0 must stay a Double, so the
  // file has to keep the two kinds of number apart.
  EXPECT_EQ(all.value(QStringLiteral("update_skip_count")).typeId(), QMetaType::LongLong);
  EXPECT_EQ(all.value(QStringLiteral("update_skip_count")).toLongLong(), 3);
  EXPECT_EQ(all.value(QStringLiteral("ratio")).typeId(), QMetaType::Double);
  EXPECT_EQ(all.value(QStringLiteral("flag")).toBool(), true);
  EXPECT_EQ(all.value(QStringLiteral("dismissed_notification_ids")).toStringList(),
            (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

  runTask(Preferences().clear());
  EXPECT_TRUE(runTask(Preferences().getAll()).isEmpty());
}

TEST_F(HostPluginsTest, PreferencesRefuseValuesOfTheWrongType) {
  // The call goes over the raw channel because the typed facade passes a number to setInt and
  // cannot send a text in its place.
  engine::MethodChannel channel(Platform::messenger(), QString::fromLatin1(engine::channels::kPreferences));
  QCborMap args;
  args.insert(QStringLiteral("key"), QStringLiteral("k"));
  args.insert(QStringLiteral("value"), QStringLiteral("not a number"));
  try {
    runTask(channel.invokeMethod(QStringLiteral("setInt"), args));
    FAIL();
  } catch (const engine::PlatformException& e) {
    EXPECT_EQ(e.code, QStringLiteral("invalid-argument"));
  }
  // A refused value must leave nothing behind, not even its key.
  EXPECT_TRUE(runTask(Preferences().getAll()).isEmpty());
}

TEST_F(HostPluginsTest, UnreadablePreferencesAreReportedOnceAndKeptAside) {
  // 100,000 arrays opened and closed in balance, so nothing but the depth is wrong with this text.
  const QByteArray deep = "{\"q\":" + QByteArray(100'000, '[') + QByteArray(100'000, ']') + ",\"k\":1}";
  // reason is a piece of the message that tells one failure from the others. The huge content is a
  // valid object of a little over 17 MiB, so only its size speaks against it, and
  // 18446744073709551615 is 2^64 - 1, above the largest signed 64-bit integer,
  // 9223372036854775807.
  const struct {
    const char* name;
    QByteArray content;
    const char* reason;
  } cases[] = {
      {"not JSON", "{ not json", "formato JSON"},
      {"depth 100,000", deep, "niveles de anidamiento"},
      {"huge", "{\"k\":\"" + QByteArray(17 * 1024 * 1024, 'a') + "\"}", "demasiado grande"},
      {"truncated", "{\"k\": \"abc", "incompleto"},
      {"not an object", "[1, 2]", "objeto JSON"},
      {"out of range", "{\"n\": 18446744073709551615}", "fuera del rango"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the copy kept by the case before; otherwise the check for it further down would pass
    // without this case having made one.
    QFile::remove(dir.filePath(QStringLiteral("support/shared_preferences.json.unreadable")));
    host.reset();  // a new start: the store reads its file again
    host = std::make_unique<HostServices>(dir);
    // Written after the host is built, so this counts on the store reading its file at the first
    // call and not at registration.
    dir.write(QStringLiteral("support/shared_preferences.json"), c.content);
    try {
      runTask(Preferences().getAll());
      // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining checks and cases still
      // run.
      ADD_FAILURE() << "read";
    } catch (const engine::PlatformException& e) {
      EXPECT_EQ(e.code, QStringLiteral("read-failed"));
      EXPECT_TRUE(e.message.contains(QString::fromUtf8(c.reason))) << e.message.toStdString();
    }
    EXPECT_TRUE(dir.exists(QStringLiteral("support/shared_preferences.json.unreadable")));
    // Opened once more, the store starts empty and works.
    EXPECT_TRUE(runTask(Preferences().getAll()).isEmpty());
    runTask(Preferences().setBool(QStringLiteral("k"), true));
    EXPECT_EQ(runTask(Preferences().getAll()).size(), 1);
  }
}

TEST_F(HostPluginsTest, CloudCoreKeepsValidOptionsAndReportsErrors) {
  CloudOptions options;
  // Only the key is filled in, so the refusal must name the missing projectId. The check for k
  // followed by a comma keeps the key's value from being listed in the message.
  options.apiKey = QStringLiteral("k");
  try {
    runTask(CloudCore().initializeApp(options));
    FAIL();
  } catch (const engine::PlatformException& e) {
    EXPECT_EQ(e.code, QStringLiteral("invalid-options"));
    EXPECT_TRUE(e.message.contains(QStringLiteral("projectId")));
    EXPECT_FALSE(e.message.contains(QStringLiteral("k,")));
  }
  // The same object is completed and reused: the first call sets the app up, an equal repeat is
  // accepted and leaves one default app, and the changed project is refused because the app
  // already has other options.
  options.projectId = QStringLiteral("p");
  runTask(CloudCore().initializeApp(options));
  runTask(CloudCore().initializeApp(options));  // the same options again are fine
  EXPECT_EQ(runTask(CloudCore().apps()), QStringList{QStringLiteral("[DEFAULT]")});
  options.projectId = QStringLiteral("other");
  EXPECT_THROW(runTask(CloudCore().initializeApp(options)), engine::PlatformException);

  runTask(CloudCore().setDocumentStorePersistence(false));
  try {
    runTask(CloudCore().setDocumentStorePersistence(true));
    FAIL();
  } catch (const engine::PlatformException& e) {
    EXPECT_EQ(e.code, QStringLiteral("unsupported"));
  }
}

// The method name does not matter, since these channels answer even an invented one with
// MissingPluginException. The Sqlite entry is another case: it stands in the registry under its
// key but registered nothing.
TEST_F(HostPluginsTest, SilentServicesAndTheSunmiChannelAnswerNothing) {
  for (const char* silent : {engine::channels::kCloudAuth, engine::channels::kCloudFunctions,
                             engine::channels::kDeviceInfo, engine::channels::kWindowSize})
    EXPECT_THROW(runTask(engine::MethodChannel(Platform::messenger(), QString::fromLatin1(silent))
                             .invokeMethod(QStringLiteral("anything"))),
                 engine::MissingPluginException);
  EXPECT_THROW(runTask(SunmiChannel().printText(QStringLiteral("x"))), engine::MissingPluginException);
  EXPECT_TRUE(host->registry().registrar(QStringLiteral("SqlitePlugin"))->registeredNothing());
}

TEST_F(HostPluginsTest, BluetoothReportsNotSupportedWithoutAnAdapter) {
  // The expectations below hold only without an adapter, so a machine that has one skips the test
  // instead of failing it.
  if (!QBluetoothLocalDevice::allDevices().isEmpty()) GTEST_SKIP() << "this machine has a Bluetooth adapter";
  EXPECT_FALSE(runTask(BleCentral().isSupported()));
  EXPECT_FALSE(runTask(BleCentral().isScanning()));
  // Declared before the subscription whose callback writes to it, so the list is destroyed after
  // the subscription.
  QList<QList<BleScanResult>> seen;
  auto subscription = BleCentral().listenScanResults([&seen](const QList<BleScanResult>& r) { seen << r; });
  testing_support::pumpEvents();
  ASSERT_EQ(seen.size(), 1);  // a new listener gets the latest (empty) list
  EXPECT_TRUE(seen[0].isEmpty());
  try {
    runTask(BleCentral().startScan(5000));
    FAIL();
  } catch (const engine::PlatformException& e) {
    EXPECT_EQ(e.code, QStringLiteral("unsupported"));
  }
}

// Each step is awaited before the next. The window is shown first, so the title-bar change that
// follows is made on a visible window.
QCoro::Task<void> shapeWindow(WindowManager wm) {
  co_await wm.show();
  co_await wm.setTitleBarStyle(WindowManager::TitleBarStyle::Hidden);
  co_await wm.setSize(QSize(600, 350));
  co_await wm.setMinimumSize(QSize(300, 200));
  co_await wm.setTitle(QStringLiteral("Tallora POS"));
}

TEST_F(HostPluginsTest, WindowControlActsOnTheMainWindowAndReportsEvents) {
  // Listening comes first, and the loop gets a turn, so that the size change made by shapeWindow
  // can already be reported.
  QStringList events;
  auto subscription = WindowManager().listen([&events](const QString& e) { events << e; });
  testing_support::pumpEvents();
  runTask(shapeWindow(WindowManager()));
  QMainWindow& window = host->window();
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(window.size(), QSize(600, 350));
  EXPECT_EQ(window.minimumSize(), QSize(300, 200));
  EXPECT_EQ(runTask(WindowManager().getSize()), QSize(600, 350));
  EXPECT_EQ(runTask(WindowManager().getTitle()), QStringLiteral("Tallora POS"));
  EXPECT_TRUE(runTask(WindowManager().isVisible()));

  // A fixed size is made by setting the minimum and maximum equal. The earlier minimum has to be
  // remembered meanwhile, so that turning resizing on again gives back 300 by 200 and Qt's largest
  // size, not the pinned one.
  runTask(WindowManager().setResizable(false));
  EXPECT_FALSE(runTask(WindowManager().isResizable()));
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  runTask(WindowManager().setResizable(true));
  EXPECT_EQ(window.minimumSize(), QSize(300, 200));
  EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));

  runTask(WindowManager().setTitleBarStyle(WindowManager::TitleBarStyle::Normal));
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(window.isVisible());  // changing the style keeps a shown window shown

  // Events reach the listener through the loop, hence a turn before each check. The list is
  // cleared in between, so the close found afterwards comes from the close call.
  testing_support::pumpEvents();
  EXPECT_TRUE(events.contains(QStringLiteral("resize"))) << events.join(u' ').toStdString();
  events.clear();
  window.close();
  testing_support::pumpEvents();
  EXPECT_TRUE(events.contains(QStringLiteral("close"))) << events.join(u' ').toStdString();
  EXPECT_FALSE(runTask(WindowManager().isVisible()));
}

// Switches the title bar to hidden and back, so the window ends with its normal frame. With
// hideFirst the same calls follow a hide and a show.
QCoro::Task<void> startUpWindow(WindowManager wm, bool hideFirst) {
  if (hideFirst) {
    co_await wm.hide();
    co_await wm.show();
  }
  co_await wm.setTitleBarStyle(WindowManager::TitleBarStyle::Hidden);
  co_await wm.setTitleBarStyle(WindowManager::TitleBarStyle::Normal);
  co_await wm.setMinimumSize(QSize(300, 200));
  co_await wm.maximize();
  co_await wm.setResizable(true);
  co_await wm.focus();
}

// The splash's window calls on a shown window whose field has the focus: the
// application still knows its active window and focus widget afterwards, which
// a title-bar change done by hiding and showing the window used to lose.
TEST_F(HostPluginsTest, TheStartUpsWindowCallsKeepTheActiveWindowAndItsFocusWidget) {
  QMainWindow& window = host->window();
  auto* field = new QLineEdit(window.centralWidget());
  // Both rounds use the same window, so the second starts from the state the first left; the field
  // is given the focus anew in each.
  for (const bool hideFirst : {false, true}) {
    window.show();
    window.activateWindow();
    // A window becomes active some time after the request, and Qt reports no focus widget for the
    // application until then, so the focus is set and checked only after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << hideFirst;
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field) << hideFirst;
    runTask(startUpWindow(WindowManager(), hideFirst));
    testing_support::pumpEvents();
    EXPECT_EQ(QApplication::activeWindow(), &window) << hideFirst;
    EXPECT_EQ(QApplication::focusWidget(), field) << hideFirst;
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint)) << hideFirst;
    EXPECT_TRUE(window.isVisible()) << hideFirst;
  }
}

TEST_F(HostPluginsTest, ScreensPrintersAndUrlChecks) {
  const QList<ScreenDisplay> displays = runTask(ScreenInfo().getAllDisplays());
  ASSERT_FALSE(displays.isEmpty());
  EXPECT_GT(displays[0].size.width(), 0);
  EXPECT_EQ(runTask(ScreenInfo().getPrimaryDisplay()).id, displays[0].id);
  runTask(ScreenInfo().getCursorScreenPoint());
  runTask(PrinterList().listPrinters());  // none on a build machine; the call must still answer

  EXPECT_TRUE(runTask(UrlLauncher().canLaunchUrl(QUrl(QStringLiteral("https://example.com/x")))));
  EXPECT_FALSE(runTask(UrlLauncher().canLaunchUrl(QUrl(QStringLiteral("no es una url")))));
  // Launching is tried only with the text that is no address, so nothing is opened on the machine
  // that runs the test.
  EXPECT_FALSE(runTask(UrlLauncher().launchUrl(QUrl(QStringLiteral("no es una url")))));
}

// The listing runs off the interface's thread and the first one starts with
// the services: requests made together (the first takes that early listing)
// each get an answer of their own.
TEST_F(HostPluginsTest, PrinterListingsMadeTogetherEachAnswer) {
  testing_support::pumpEvents();  // the services' first turn of the loop
  // QCoro tasks start running when they are made, so the three requests are out before the first
  // answer is waited for.
  QCoro::Task<QList<SystemPrinter>> first = PrinterList().listPrinters();
  QCoro::Task<QList<SystemPrinter>> second = PrinterList().listPrinters();
  QCoro::Task<QList<SystemPrinter>> third = PrinterList().listPrinters();
  const QList<SystemPrinter> a = runTask(std::move(first));
  const QList<SystemPrinter> b = runTask(std::move(second));
  const QList<SystemPrinter> c = runTask(std::move(third));
  // Only the counts are compared, since the printers depend on the machine; with none, three empty
  // lists still show that each call was answered.
  EXPECT_EQ(a.size(), b.size());
  EXPECT_EQ(b.size(), c.size());
}

// The dialog appears from the event loop, some time after the request. This turns the loop up to
// 20 times and gives the first visible file dialog; one closed earlier is no longer visible and is
// passed over. Null means that none appeared, so callers check before using it.
QFileDialog* openDialog() {
  for (int i = 0; i < 20; ++i) {
    testing_support::pumpEvents(1);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
  }
  return nullptr;
}

TEST_F(HostPluginsTest, DialogsAnswerTheChosenPathOrNullWhenCancelled) {
  host->window().show();
  const QString chosen = dir.write(QStringLiteral("backup_1.json"), "{}");
  FileDialogOptions options;
  options.initialDirectory = dir.path();
  options.acceptedTypeGroups = {{QStringLiteral("JSON"), {QStringLiteral("json")}}};

  // The task is left pending while the dialog is open: the test acts on the dialog first and then
  // runs the task for its answer. Running it at once would wait for a dialog that nobody closes.
  auto accepted = FileSelector().openFile(options);
  QFileDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("JSON (*.json)")});
  // The size, kind and date columns show their headers and texts whole.
  auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(list, nullptr);
  // The file list fills in later, and an empty one does not count as ready, since it has no texts
  // to measure.
  EXPECT_TRUE(testing_support::waitUntil([&] {
    if (!list->model() || list->model()->rowCount(list->rootIndex()) == 0) return false;
    // Column 0, the name, is left out and may be cut short. The cast is needed because QTreeView
    // makes sizeHintForColumn protected, while its base class has it public.
    for (int column = 1; column < list->header()->count(); ++column)
      if (list->header()->sectionSize(column) <
          std::max(list->header()->sectionSizeHint(column),
                   static_cast<QAbstractItemView*>(list)->sizeHintForColumn(column)))
        return false;
    return true;
  }));
  // Type the name as a user would; the dialog's file list fills in asynchronously.
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  name->setText(chosen);
  // accept is protected in QFileDialog and public in QDialog; the call through the base still runs
  // the file dialog's own version.
  static_cast<QDialog*>(dialog)->accept();
  EXPECT_EQ(runTask(std::move(accepted)), chosen);

  auto cancelled = FileSelector().getDirectoryPath(options);
  dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->reject();
  EXPECT_EQ(runTask(std::move(cancelled)), std::nullopt);

  options.title = QStringLiteral("Guardar Copia de Seguridad");
  auto save = FileSelector().getSavePath(options);
  dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), options.title);
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  dialog->reject();
  EXPECT_EQ(runTask(std::move(save)), std::nullopt);
}

TEST_F(HostPluginsTest, ADialogWithoutAFolderStartsInDocumentsNotTheWorkingFolder) {
  host->window().show();
  // Qt looks for the documents folder in the user-dirs file under XDG_CONFIG_HOME and otherwise
  // takes Documents under HOME. An empty configuration folder and a home of the test's own keep
  // the machine's folders out of the result.
  const QString home = dir.mkdir(QStringLiteral("home"));
  ScopedEnv homeEnv("HOME", home);
  ScopedEnv configEnv("XDG_CONFIG_HOME", dir.mkdir(QStringLiteral("config")));
  const struct {
    const char* what;
    bool documents;
    QString expected;
  } cases[] = {{"no Documents folder: home", false, home}, {"Documents", true, home + QStringLiteral("/Documents")}};
  // The order of the cases matters: the first needs a home without Documents, and the second makes
  // that folder and leaves it there.
  for (const auto& c : cases) {
    if (c.documents) QDir().mkpath(c.expected);
    auto save = FileSelector().getSavePath({});
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr) << c.what;
    EXPECT_EQ(dialog->directory().absolutePath(), c.expected) << c.what;
    dialog->reject();
    EXPECT_EQ(runTask(std::move(save)), std::nullopt);
  }
}

}  // namespace
