// The backup page: the paced restore and its final exit, a refused file, the
// safety question, and the automatic-backup card with the service behind it.

#include "settings/settings_pages_fixture.h"
#include "support/scripted_ports.h"

#include "data/backup/backup_repository.h"
#include "services/backup/auto_backup_service.h"
#include "services/backup/backup_service.h"
#include "state/settings/general_settings_provider.h"
#include "ui/shell/exit_sequence.h"
#include "ui/backup/backup_screen.h"
#include "ui/settings/settings_widgets.h"
#include "ui/shell/navigator.h"

#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <engine/channels.h>

namespace {

using namespace settings_test;
namespace channels = engine::channels;

// Fixture for every test below: it opens the page in a real window over the test database, finds
// dialogs wherever they live in the application, and records the program's exit instead of ending
// the test process.
class BackupPageTest : public SettingsPagesTest {
protected:
  void SetUp() override {
    exitPort.exit = [this](int code) { exitCodes.append(code); };
  }
  // The port is handed over by address, so the callback assigned in SetUp is the one the page
  // reaches when it asks to exit.
  std::vector<ProviderOverride> moreOverrides() override { return {testing_support::scriptedExit(&exitPort)}; }

  // Signs in and waits for the general settings before showing the route, so the page is built on
  // loaded settings. The result can be null, so callers assert on it first. The default width of
  // 1700 gives the side-by-side layout.
  BackupScreen* page(int width = 1700) {
    signIn(QStringLiteral("admin"));
    testing_support::runTask(untilLoaded(&ref().read(generalSettingsProvider)));
    show(QStringLiteral("/ajustes/respaldo"), {width, 900});
    return find<BackupScreen>(QStringLiteral("BackupScreen"));
  }
  // Searches every widget of the application, not just the page's children, because dialogs may
  // sit in windows of their own. It returns the first visible match, or null. An empty name
  // accepts any widget of type W, so pass a name whenever several could be on screen.
  template <class W>
  W* shownWidget(const QString& name = {}) {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* t = qobject_cast<W*>(w); t && t->isVisible() && (name.isEmpty() || t->objectName() == name)) return t;
    return nullptr;
  }
  QPushButton* shownButton(const QString& name) { return shownWidget<QPushButton>(name); }
  // The QFile closes when the function returns, so the content is flushed to disk before a caller
  // hands the path on.
  QString writeFile(const QString& name, const QByteArray& content) {
    const QString path = platform.documentsDir() + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
  }
  // The file is a picture of the database at the moment of the call. Rows added afterwards are
  // missing from it, and the restore test relies on that.
  QString validBackup() {
    BackupService service(database());
    const auto document = testing_support::runTask(service.buildBackupJson());
    return writeFile(QStringLiteral("copia.json"), QByteArray::fromStdString(BackupRepository::backupText(document)));
  }
  // Confirms the safety question; the file dialog answers `path`.
  void startRestore(BackupScreen* screen, const QString& path) {
    // The file selector's answer is set first, because the restore asks for a file as soon as the
    // question is confirmed.
    platform.answer(channels::kFileSelector, "openFile", path);
    // Started without waiting for its end: the coroutine stays suspended on the question until the
    // click below, so waiting here would block.
    testing_support::start(screen->handleRestore());
    QPushButton* proceed = nullptr;
    // The predicate also stores the button it finds. ASSERT macros return from the enclosing
    // function, which is why this helper returns void; a failure leaves the helper, not the test
    // that called it.
    ASSERT_TRUE(waitUntil([&] { return (proceed = shownButton(QStringLiteral("safetyProceed"))) != nullptr; }));
    proceed->click();
    ASSERT_TRUE(waitUntil([&] { return shownWidget<RestoreProgressDialog>() != nullptr; }));
  }
  qint64 users() { return scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInteger(); }

  ExitPort exitPort;  // the program's end, recorded
  // One entry per exit request, so an empty list proves the program was not asked to end.
  QList<int> exitCodes;
};

// The restore itself is quick, so the pace comes from the clock that advance() moves. The order of
// the setup matters: settings first, then the backup file, then the extra user that the restore
// has to remove.
TEST_F(BackupPageTest, AQuickRestoreIsShownThirteenSecondsThroughEveryStepThenOnlyClosesTheProgram) {
  BackupScreen* screen = page();
  ASSERT_NE(screen, nullptr);
  // These values differ from the untouched row, so a restore that reset the card's settings would
  // be noticed.
  exec(QStringLiteral("UPDATE auto_backup_settings_table SET enabled = 1, folder_path = '/media/usb', on_exit = 1"));
  const QString path = validBackup();
  // Joining the columns gives one text to compare, here "1/media/usb1". A NULL in any column would
  // make the whole result NULL.
  const SqlValue settingsBefore =
      scalar(QStringLiteral("SELECT enabled || folder_path || on_exit FROM auto_backup_settings_table"));
  exec(QStringLiteral("INSERT INTO users (username, password_hash) VALUES ('despues', 'x')"));
  startRestore(screen, path);
  auto* progress = shownWidget<RestoreProgressDialog>();
  // A moment counted from the start of the dialog, with the text and percentage expected just
  // after it.
  struct Step {
    qint64 atMs;
    const char* message;
    const char* percent;
  };
  qint64 now = 0;
  // The percentages are sevenths with the fraction cut off: step 2 of 7 is 28.57 and shows 28%,
  // step 6 is 85.71 and shows 85%. The last row repeats the final step shortly before the 13
  // seconds are over.
  for (const Step& s : std::vector<Step>{{0, "Verificando archivo...", "14%"},
                                         {1000, "Limpiando base de datos...", "28%"},
                                         {3000, "Restaurando Inventario...", "42%"},
                                         {5500, "Recuperando Usuarios...", "57%"},
                                         {7500, "Restaurando Ventas...", "71%"},
                                         {10000, "Aplicando Configuración...", "85%"},
                                         {11500, "Finalizando...", "100%"},
                                         {12950, "Finalizando...", "100%"}}) {
    // Each check falls 10 ms after its step begins. The first advance is 0 - 0 + 10 = 10, the
    // second 1000 - 10 + 10 = 1000, which puts the clock at 1010.
    advance(s.atMs - now + 10);
    now = s.atMs + 10;
    // Comparing pointers proves that one dialog lives through all steps and is not replaced by a
    // new one.
    ASSERT_EQ(shownWidget<RestoreProgressDialog>(), progress) << s.atMs;
    EXPECT_EQ(progress->message(), QString::fromUtf8(s.message)) << s.atMs;
    EXPECT_EQ(progress->percentage(), QString::fromUtf8(s.percent)) << s.atMs;
  }
  // Escape does not close it.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(progress, &escape);
  settle();
  EXPECT_EQ(shownWidget<RestoreProgressDialog>(), progress);
  // Nor a pop from code.
  Navigator* root = appNavigatorKey.currentState();
  ASSERT_NE(root, nullptr);
  EXPECT_FALSE(root->pop());
  root->popAllPopups();
  settle();
  EXPECT_EQ(shownWidget<RestoreProgressDialog>(), progress);
  // The loop left the clock at 12960, so this takes it to 13060, just past the 13 seconds.
  advance(100);
  // The restore runs on the database worker: its end, not a number of turns.
  waitUntil([&] { return shownWidget<RestoreProgressDialog>() == nullptr; });
  EXPECT_EQ(shownWidget<RestoreProgressDialog>(), nullptr);
  EXPECT_EQ(users(), 1);  // the file's users, without the one added later
  EXPECT_EQ(scalar(QStringLiteral("SELECT enabled || folder_path || on_exit FROM auto_backup_settings_table")),
            settingsBefore);
  QPushButton* close = shownButton(QStringLiteral("restoredClose"));
  ASSERT_NE(close, nullptr);
  // The closing dialog is as firm as the progress one: Escape, pop and popAllPopups all leave it
  // open, and no exit is recorded until its button is clicked.
  QApplication::sendEvent(close, &escape);
  EXPECT_FALSE(root->pop());
  root->popAllPopups();
  settle();
  EXPECT_NE(shownButton(QStringLiteral("restoredClose")), nullptr);
  EXPECT_TRUE(exitCodes.isEmpty());
  close->click();
  // Exactly one exit, with code 0.
  EXPECT_EQ(exitCodes, QList<int>{0});
}

// A refusal keeps the same pace as a success, but ends in a note instead of the closing dialog.
TEST_F(BackupPageTest, ARefusedFileEndsAfterThirteenSecondsWithTheDataIntact) {
  BackupScreen* screen = page();
  ASSERT_NE(screen, nullptr);
  exec(QStringLiteral("INSERT INTO users (username, password_hash) VALUES ('segundo', 'x')"));
  startRestore(screen, writeFile(QStringLiteral("vacio.json"), R"({"data":{}})"));
  // 12900 and then 200 more make 13100, so the two checks lie on either side of the 13 seconds.
  advance(12900);
  EXPECT_NE(shownWidget<RestoreProgressDialog>(), nullptr);
  advance(200);
  settle();
  EXPECT_EQ(shownWidget<RestoreProgressDialog>(), nullptr);
  // Just the fixed prefix is compared; the reason that follows it may vary.
  EXPECT_TRUE(note().startsWith(QStringLiteral("❌ Error crítico: El archivo de respaldo no es válido: ")))
      << qPrintable(note());
  // The user present from the start and 'segundo' both remain.
  EXPECT_EQ(users(), 2);
  EXPECT_EQ(shownButton(QStringLiteral("restoredClose")), nullptr);
}

TEST_F(BackupPageTest, EscapeOnTheSafetyQuestionOpensNoFileDialog) {
  BackupScreen* screen = page();
  ASSERT_NE(screen, nullptr);
  // The handle is kept so that the end of the coroutine can be observed through `done`.
  const auto restoring = testing_support::start(screen->handleRestore());
  QPushButton* keep = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (keep = shownButton(QStringLiteral("safetyKeep"))) != nullptr; }));
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(keep, &escape);
  // Waiting for the end matters: an empty call list checked earlier would prove nothing, as the
  // dialog could still open later.
  EXPECT_TRUE(waitUntil([&] { return restoring->done; }));
  settle();
  EXPECT_TRUE(platform.calls(channels::kFileSelector).isEmpty());
}

TEST_F(BackupPageTest, WidthChoosesSideBySideOrTabs) {
  BackupScreen* wide = page(1700);
  ASSERT_NE(wide, nullptr);
  EXPECT_TRUE(wide->sideBySide());
  EXPECT_TRUE(wide->subtitle()->isVisible());
  // The first window goes away before the second is shown, so find() cannot return the wide page
  // again. Sign-in and settings are still in place, so show() is enough.
  root_.reset();
  show(QStringLiteral("/ajustes/respaldo"), {1000, 900});
  BackupScreen* narrow = find<BackupScreen>(QStringLiteral("BackupScreen"));
  ASSERT_NE(narrow, nullptr);
  EXPECT_FALSE(narrow->sideBySide());
  EXPECT_FALSE(narrow->subtitle()->isVisible());
  QStringList tabs;
  for (int i = 0; i < narrow->tabs()->count(); ++i) tabs << narrow->tabs()->tabText(i);
  EXPECT_EQ(tabs, (QStringList{"RESPALDAR", "RESTAURAR", "AUTO"}));
}

TEST_F(BackupPageTest, AnUnwritableFolderChosenOnTheCardFailsTheRunAndKeepsTheLastTime) {
  openLog();
  BackupScreen* screen = page();
  ASSERT_NE(screen, nullptr);
  AutoBackupSettingsCard* card = screen->autoCard();
  card->masterSwitch()->click();
  // The details appear only after the switch has taken effect, and the controls used next belong
  // to them.
  ASSERT_TRUE(waitUntil([&] { return card->details()->isVisible(); }));
  EXPECT_EQ(card->folderLabel()->text(), QStringLiteral("Ninguna carpeta elegida"));
  platform.answer(channels::kFileSelector, "getDirectoryPath", QStringLiteral("/nonexistent/usb"));
  card->chooseButton()->click();
  // The full path is looked for in the tooltip, not in the label's text.
  ASSERT_TRUE(waitUntil([&] { return card->folderLabel()->toolTip() == QStringLiteral("/nonexistent/usb"); }));
  card->onExitChoice()->click();
  // The stored value is awaited because the click saves asynchronously; settle() then lets the
  // card catch up before its buttons are read.
  ASSERT_TRUE(waitUntil(
      [&] { return scalar(QStringLiteral("SELECT on_exit FROM auto_backup_settings_table")).toInteger() == 1; }));
  settle();
  EXPECT_TRUE(card->onExitChoice()->isChecked());
  EXPECT_FALSE(card->onClosureChoice()->isChecked());
  EXPECT_EQ(scalar(QStringLiteral("SELECT folder_path FROM auto_backup_settings_table")).toText(),
            QStringLiteral("/nonexistent/usb"));

  // The service reads the choices the card has just stored, so this step joins the page to the
  // real exit backup.
  ASSERT_TRUE(testing_support::runTask(AutoBackupService::isDue(&database(), AutoBackupTrigger::onExit)));
  const BackupOutcome outcome =
      testing_support::runTask(AutoBackupService::runIfDue(&database(), AutoBackupTrigger::onExit));
  EXPECT_EQ(outcome.status, BackupOutcome::Status::failed);
  EXPECT_TRUE(logText().contains(AutoBackupService::kFailedPrefix + QStringLiteral("onExit)")));
  // A failed run leaves no time behind, so it cannot pass for a completed backup, and the card has
  // no last run to show.
  EXPECT_TRUE(scalar(QStringLiteral("SELECT last_run_at FROM auto_backup_settings_table")).isNull());
  EXPECT_FALSE(card->lastRunLabel()->isVisible());
}

TEST_F(BackupPageTest, AFailingSettingsWriteShowsTheNoteOverTheStoredValues) {
  openLog();
  BackupScreen* screen = page();
  ASSERT_NE(screen, nullptr);
  AutoBackupSettingsCard* card = screen->autoCard();
  // Writes are broken only after the page has loaded, so the card starts from good values and the
  // click is the first thing to fail.
  breakWrites(QStringLiteral("auto_backup_settings_table"));
  card->masterSwitch()->click();
  EXPECT_TRUE(waitUntil([&] { return !note().isEmpty(); }));
  settle();
  EXPECT_TRUE(note().startsWith(QString::fromUtf8(kSaveFailedPrefix))) << qPrintable(note());
  // The failure is reported in the note alone: the card keeps its controls, and the switch falls
  // back to the stored "off".
  EXPECT_FALSE(card->errorLabel()->isVisible());
  EXPECT_TRUE(card->masterSwitch()->isVisible());
  EXPECT_FALSE(card->masterSwitch()->isChecked());
  EXPECT_FALSE(card->details()->isVisible());
}

}  // namespace
