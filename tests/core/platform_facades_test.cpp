// The facades against the test engine's fakes: what goes over the wire, what
// comes back typed, and how failures surface.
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

#include <gtest/gtest.h>

#include "support/async_test.h"
#include "support/test_engine.h"

namespace {

using testing_support::PlatformTest;
using testing_support::runTask;
namespace channels = engine::channels;

// The first four answers come from the test engine's own folders; the fifth is overridden to show
// the case without a downloads folder.
TEST_F(PlatformTest, PathsAndPackageInfo) {
  EXPECT_EQ(runTask(PathProvider().getApplicationDocumentsDirectory()), platform.documentsDir());
  EXPECT_EQ(runTask(PathProvider().getApplicationSupportDirectory()), platform.supportDir());
  EXPECT_EQ(runTask(PathProvider().getTemporaryDirectory()), platform.tempDir());
  EXPECT_EQ(runTask(PathProvider().getDownloadsDirectory()), platform.downloadsDir());
  // Null is a legitimate answer here and becomes nullopt. A reply of another wrong type is an
  // error, as the bad-reply case further down shows.
  platform.answer(channels::kPathProvider, "getDownloadsDirectory", QCborValue(QCborValue::Null));
  EXPECT_EQ(runTask(PathProvider().getDownloadsDirectory()), std::nullopt);

  const PackageInfo info = runTask(PackageInfo::fromPlatform());
  EXPECT_EQ(info.appName, QStringLiteral("Tallora POS"));
  EXPECT_EQ(info.version, QStringLiteral(TALLORA_VERSION));
  // Joined from adjacent string literals at compile time, so both macros have to be string
  // literals, not bare numbers.
  EXPECT_EQ(info.fullVersion(), QStringLiteral(TALLORA_VERSION "+" TALLORA_BUILD_NUMBER));
}

// The facade is taken by value and so lives in the coroutine frame; a reference to the caller's
// temporary could dangle after a suspension.
QCoro::Task<void> writeEveryKind(Preferences prefs) {
  co_await prefs.setString(QStringLiteral("s"), QStringLiteral("texto"));
  // 2^40 is 1,099,511,627,776, too big for 32 bits, so a narrowing anywhere on the way would
  // change it.
  co_await prefs.setInt(QStringLiteral("i"), qint64(1) << 40);
  // A double without a fraction is the case that could come back as an integer; the reader checks
  // its type.
  co_await prefs.setDouble(QStringLiteral("d"), 2.0);
  co_await prefs.setBool(QStringLiteral("b"), true);
  const QStringList list{QStringLiteral("a"), QStringLiteral("b")};
  co_await prefs.setStringList(QStringLiteral("l"), list);
  co_await prefs.setString(QStringLiteral("gone"), QStringLiteral("x"));
  co_await prefs.remove(QStringLiteral("gone"));
}

TEST_F(PlatformTest, PreferencesKeepTheTypeOfEveryValue) {
  runTask(writeEveryKind(Preferences()));
  const QVariantMap all = runTask(Preferences().getAll());
  // Six keys were written and "gone" was removed again, which leaves five.
  EXPECT_EQ(all.size(), 5);
  EXPECT_EQ(all.value(QStringLiteral("s")).typeId(), QMetaType::QString);
  EXPECT_EQ(all.value(QStringLiteral("i")).typeId(), QMetaType::LongLong);
  EXPECT_EQ(all.value(QStringLiteral("i")).toLongLong(), qint64(1) << 40);
  EXPECT_EQ(all.value(QStringLiteral("d")).typeId(), QMetaType::Double);
  EXPECT_EQ(all.value(QStringLiteral("b")).typeId(), QMetaType::Bool);
  EXPECT_EQ(all.value(QStringLiteral("l")).toStringList(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  runTask(Preferences().clear());
  EXPECT_TRUE(runTask(Preferences().getAll()).isEmpty());
}

TEST_F(PlatformTest, FailuresSurfaceAsPlatformOrMissingPluginExceptions) {
  // The override is for setString on the preferences channel; the error code given here must reach
  // the caller unchanged.
  platform.answerError(channels::kPreferences, "setString", QStringLiteral("write-failed"),
                       QStringLiteral("disco lleno"));
  try {
    runTask(Preferences().setString(QStringLiteral("k"), QStringLiteral("v")));
    // Without this, a call that returned normally would skip the catch block and the test would
    // pass. FAIL returns from the test body, so the later cases wouldn't run.
    FAIL();
  } catch (const engine::PlatformException& e) {
    EXPECT_EQ(e.code, QStringLiteral("write-failed"));
  }
  // A reply of the wrong shape is a "bad-reply" PlatformException, not a crash or a default value.
  platform.answer(channels::kPathProvider, "getTemporaryDirectory", QCborValue(7));
  try {
    runTask(PathProvider().getTemporaryDirectory());
    FAIL();
  } catch (const engine::PlatformException& e) {
    EXPECT_EQ(e.code, QStringLiteral("bad-reply"));
  }
  // With no handler on the channel the exception is of another type, which lets callers tell a
  // service that is absent from one that failed.
  platform.unregister(QString::fromLatin1(channels::kPrinting));
  EXPECT_THROW(runTask(PrinterList().listPrinters()), engine::MissingPluginException);
  // Registered but silent services.
  for (const char* silent :
       {channels::kCloudAuth, channels::kCloudFunctions, channels::kDeviceInfo, channels::kWindowSize})
    EXPECT_THROW(runTask(engine::MethodChannel(platform.messenger(), QString::fromLatin1(silent)).invokeMethod("x")),
                 engine::MissingPluginException);
}

TEST(PlatformWithoutEngine, CallsThrowMissingPlugin) {
  // A precondition more than a check: the test is outside the PlatformTest fixture and needs a
  // process where no engine is installed, so a test that left one behind would stop it here.
  ASSERT_EQ(Platform::messenger(), nullptr);
  EXPECT_THROW(runTask(PathProvider().getTemporaryDirectory()), engine::MissingPluginException);
  // No runTask around it: listen throws directly to the caller instead of through a task.
  EXPECT_THROW(WindowManager().listen([](const QString&) {}), engine::MissingPluginException);
}

// Awaiting each command before the next keeps them in order on the channel. Showing comes after
// size, style and title, and focus comes last, once the window is visible.
QCoro::Task<void> prepareWindow(WindowManager wm) {
  co_await wm.ensureInitialized();
  co_await wm.setTitleBarStyle(WindowManager::TitleBarStyle::Hidden);
  co_await wm.setSize(QSize(600, 350));
  co_await wm.setMinimumSize(QSize(0, 0));
  co_await wm.setBackgroundColor(QColor(0, 0, 0, 0));
  co_await wm.setSkipTaskbar(false);
  co_await wm.setTitle(QStringLiteral("Tallora POS"));
  co_await wm.show();
  co_await wm.focus();
}

TEST_F(PlatformTest, WindowCommandsAndEvents) {
  QStringList events;
  // The subscription has to be held, because destroying it ends the listening. It starts before
  // the window commands, so anything they emitted would show up in the list too.
  auto subscription = WindowManager().listen([&events](const QString& e) { events << e; });
  runTask(prepareWindow(WindowManager()));
  const QCborMap window = platform.windowState();
  EXPECT_EQ(window.value(QStringLiteral("titleBarStyle")).toString(), QStringLiteral("hidden"));
  // The colour travels as one integer; with all four components at zero, alpha included, that
  // integer is 0.
  EXPECT_EQ(window.value(QStringLiteral("backgroundColor")).toInteger(), 0);
  EXPECT_TRUE(window.value(QStringLiteral("visible")).toBool());
  EXPECT_EQ(runTask(WindowManager().getSize()), QSize(600, 350));
  EXPECT_EQ(runTask(WindowManager().getTitle()), QStringLiteral("Tallora POS"));
  EXPECT_TRUE(runTask(WindowManager().isFocused()));

  platform.emitWindowEvent(QStringLiteral("close"));
  // Events are delivered through the event loop, so the list is still unchanged right after the
  // emit.
  testing_support::pumpEvents();
  EXPECT_EQ(events, QStringList{QStringLiteral("close")});
  subscription.reset();
  // Lets whatever the cancellation posted be handled before the next event goes out. The blur must
  // then find no listener, and the count stays at one.
  testing_support::pumpEvents();
  platform.emitWindowEvent(QStringLiteral("blur"));
  testing_support::pumpEvents();
  EXPECT_EQ(events.size(), 1);
}

TEST_F(PlatformTest, BluetoothIsNotSupportedUnlessTheTestSaysSo) {
  // The fake starts without Bluetooth. Asking whether it is supported gives a plain false, whereas
  // scanning anyway is an error with its own code.
  EXPECT_FALSE(runTask(BleCentral().isSupported()));
  try {
    runTask(BleCentral().startScan(5000));
    FAIL();
  } catch (const engine::PlatformException& e) {
    EXPECT_EQ(e.code, QStringLiteral("unsupported"));
  }

  platform.setBleSupported(true);
  QList<QList<BleScanResult>> seen;
  auto subscription = BleCentral().listenScanResults([&seen](const QList<BleScanResult>& r) { seen << r; });
  runTask(BleCentral().startScan(5000));
  // Both scans in this test pass 5000, so the check holds whether or not the refused one was
  // recorded first.
  EXPECT_EQ(platform.calls(channels::kBleCentral, "startScan").at(0).args.toMap().value("timeoutMs").toInteger(), 5000);
  QCborMap printer;
  printer.insert(QStringLiteral("remoteId"), QStringLiteral("AA:BB"));
  printer.insert(QStringLiteral("advName"), QStringLiteral("MTP-II"));
  platform.emitScanResults(QCborArray{printer});
  testing_support::pumpEvents();
  ASSERT_FALSE(seen.isEmpty());
  // Looks at the last batch rather than the first, so an earlier delivery, for instance an empty
  // one, doesn't disturb the test.
  ASSERT_EQ(seen.last().size(), 1);
  EXPECT_EQ(seen.last().at(0).remoteId, QStringLiteral("AA:BB"));
  EXPECT_EQ(seen.last().at(0).advName, QStringLiteral("MTP-II"));
}

TEST_F(PlatformTest, DialogsPrintersScreensAndUrls) {
  // Without a prepared answer the fake dialog behaves as if the user had closed it, and that is
  // nullopt, not an exception.
  EXPECT_EQ(runTask(FileSelector().openFile()), std::nullopt);  // cancelled
  // An option that isn't set is left out of the arguments altogether, not sent as null or as empty
  // text.
  EXPECT_FALSE(
      platform.calls(channels::kFileSelector, "openFile").at(0).args.toMap().contains(QStringLiteral("title")));
  platform.answer(channels::kFileSelector, "getSavePath", QStringLiteral("/tmp/backup.json"));
  FileDialogOptions options;
  options.title = QStringLiteral("Guardar Copia de Seguridad");
  options.suggestedName = QStringLiteral("backup_20260115_0900.json");
  options.acceptedTypeGroups = {{QStringLiteral("JSON"), {QStringLiteral("json")}}};
  EXPECT_EQ(runTask(FileSelector().getSavePath(options)), QStringLiteral("/tmp/backup.json"));
  const QCborMap args = platform.calls(channels::kFileSelector, "getSavePath").at(0).args.toMap();
  EXPECT_EQ(args.value("title").toString(), options.title);
  EXPECT_EQ(args.value("suggestedName").toString(), options.suggestedName);
  // The type groups travel as an array of maps, each with its own list of extensions; this follows
  // the one group down to "json".
  EXPECT_EQ(args.value("acceptedTypeGroups").toArray().at(0).toMap().value("extensions").toArray().at(0).toString(),
            QStringLiteral("json"));

  platform.setPrinters({QStringLiteral("Office"), QStringLiteral("Caja")});
  const QList<SystemPrinter> printers = runTask(PrinterList().listPrinters());
  ASSERT_EQ(printers.size(), 2);
  EXPECT_EQ(printers[1].name, QStringLiteral("Caja"));

  const ScreenDisplay display = runTask(ScreenInfo().getPrimaryDisplay());
  EXPECT_EQ(display.size, QSize(1440, 900));

  EXPECT_TRUE(runTask(UrlLauncher().launchUrl(QUrl(QStringLiteral("https://wa.me/50600000000")))));
  EXPECT_TRUE(runTask(UrlLauncher().openFile(QStringLiteral("/tmp/a b.pdf"))));
  // Both calls end in the same record. The local path has become a file URL, and its space appears
  // unescaped in the recorded text.
  EXPECT_EQ(platform.launchedUrls(),
            (QStringList{QStringLiteral("https://wa.me/50600000000"), QStringLiteral("file:///tmp/a b.pdf")}));
}

TEST_F(PlatformTest, CloudCoreValidatesOptionsAndDocumentStoreTakesPersistenceOff) {
  CloudOptions options;
  // A project without an API key is not enough. The same object passes below once the key is
  // added, which pins the refusal on the key.
  options.projectId = QStringLiteral("p");
  try {
    runTask(CloudCore().initializeApp(options));
    FAIL();
  } catch (const engine::PlatformException& e) {
    EXPECT_EQ(e.code, QStringLiteral("invalid-options"));
  }
  options.apiKey = QStringLiteral("k");
  runTask(CloudCore().initializeApp(options));
  // The app was initialised without a name and is listed under this default one.
  EXPECT_EQ(runTask(CloudCore().apps()), QStringList{QStringLiteral("[DEFAULT]")});
  runTask(CloudCore().setDocumentStorePersistence(false));
  // Switching persistence off is accepted above; switching it on is refused with an exception, not
  // ignored.
  EXPECT_THROW(runTask(CloudCore().setDocumentStorePersistence(true)), engine::PlatformException);
}

// Awaits seven calls, of which initPrinter sends nothing, so the recorder sees six requests.
QCoro::Task<void> printTicket(SunmiChannel sunmi) {
  co_await sunmi.bindPrinter();
  co_await sunmi.initPrinter();
  SunmiTextStyle title;
  title.fontSize = 32;
  title.bold = true;
  title.align = SunmiTextStyle::Align::Center;
  co_await sunmi.printText(QStringLiteral("*** PRUEBA ***"), title);
  const QList<SunmiColumn> row{{QStringLiteral("Total"), 6, {}}, {QStringLiteral("₡1,000.00"), 6, {}}};
  co_await sunmi.printColumns(row);
  co_await sunmi.printSeparatorLine();
  co_await sunmi.lineWrap(3);
  co_await sunmi.cutPaper();
}

TEST_F(PlatformTest, SunmiCallsFailWithoutAServiceAndInitialisingNeedsNone) {
  // Binding asks the service, so its absence shows before any printing;
  // initialising answers at once without a request.
  EXPECT_THROW(runTask(SunmiChannel().bindPrinter()), engine::MissingPluginException);
  runTask(SunmiChannel().initPrinter());
  EXPECT_THROW(runTask(SunmiChannel().printText(QStringLiteral("x"))), engine::MissingPluginException);

  // The recorder has to be in place first. Without a service the calls below could fail for that
  // reason, and the test would no longer show that the style was refused.
  platform.enableSunmiRecorder();
  SunmiTextStyle tooBig;
  // The font size is tried above its range with 97 and below it with 0, once on a text line and
  // once on a column, so both ways of printing check it.
  tooBig.fontSize = 97;
  EXPECT_THROW(runTask(SunmiChannel().printText(QStringLiteral("x"), tooBig)), std::invalid_argument);
  tooBig.fontSize = 0;
  EXPECT_THROW(runTask(SunmiChannel().printColumns({{QStringLiteral("x"), 1, tooBig}})), std::invalid_argument);
  EXPECT_TRUE(platform.calls(channels::kSunmiPrinter).isEmpty());  // refused before anything was sent

  // Nothing has been recorded up to here, so positions in the list below count from the first call
  // of this ticket.
  runTask(printTicket(SunmiChannel()));
  QStringList methods;
  for (const auto& call : platform.calls(channels::kSunmiPrinter)) methods << call.method;
  EXPECT_EQ(methods,
            (QStringList{"bindPrinter", "printText", "printColumns", "printSeparatorLine", "lineWrap", "cutPaper"}));
  // Position 1 is printText, right after bindPrinter, because initPrinter leaves no entry. The
  // alignment enum arrives as the word "center".
  const QCborMap style = platform.calls(channels::kSunmiPrinter).at(1).args.toMap().value("style").toMap();
  EXPECT_EQ(style.value("fontSize").toInteger(), 32);
  EXPECT_EQ(style.value("align").toString(), QStringLiteral("center"));
  EXPECT_TRUE(style.value("bold").toBool());
}

}  // namespace
