// The main layout: sidebar widths and collapse, locked sections going through
// the administrator unlock, the user card, and the exit order.

#include "signin_fixture.h"
#include "support/scripted_ports.h"

#include "data/backup/auto_backup_settings_repository.h"
#include "services/backup/auto_backup_service.h"
#include "state/production/unsaved_changes_guard_provider.h"
#include "ui/shell/exit_sequence.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/sidebar.h"
#include "ui/access/admin_unlock_dialog.h"
#include "ui/shell/navigator.h"
#include "ui/widgets/app_button.h"
#include "ui/backup/auto_backup_progress_dialog.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

using namespace signin_test;

namespace {

class LayoutTest : public ShellTest {
protected:
  void SetUp() override {
    backend.add(user(1, QStringLiteral("admin")), kAdminPassword);
    backend.add(user(2, QStringLiteral("cajero")), QStringLiteral("cajero1"), {QStringLiteral("ventas.crear")});
    // The popups the tests look for are opened on this navigator, so it must exist before a dialog
    // is asked for.
    root = std::make_unique<Navigator>(nullptr, &appNavigatorKey);
    root->resize(1440, 900);
  }
  // Drops the navigator, with popups still open on it, before the fixture's members and its base
  // are destroyed.
  void TearDown() override { root.reset(); }
  // Passes the address, not a copy, so the hooks a test assigns to exitPort in its body count too.
  std::vector<ProviderOverride> moreOverrides() override { return {testing_support::scriptedExit(&exitPort)}; }

  // Stores the settings of a backup on exit. The folder is written as given, so a test can store a
  // blank one.
  void setAutoBackup(QString folder) {
    run([folder](AppDatabase& d) {
      AutoBackupSettingsUpdate u;
      u.enabled = true;
      u.onExit = true;
      u.folderPath = folder;
      AutoBackupSettingsRepository(d).updateSettings(std::nullopt, u);
    });
  }

  void signIn(const QString& name, const QString& password) {
    testing_support::runTask(ref().read(authProvider).login(name, password));
  }
  // Null when there is no route, when the top route is not a popup, or when its content is of
  // another type: qobject_cast passes a null through.
  template <class W>
  W* topPopupContent() {
    Route* top = root->topRoute();
    auto* popup = qobject_cast<PopupRoute*>(top);
    return popup ? qobject_cast<W*>(popup->content()) : nullptr;
  }

  // How the program ends, as this test scripts it; empty members are the application's.
  ExitPort exitPort;
  std::unique_ptr<Navigator> root;
};

// A named coroutine with parameters keeps its own copies of them in its frame, so it doesn't
// depend on the lambda that called it. The counter behind the pointer must outlive the task.
QCoro::Task<bool> countedAnswer(int* asked, bool answer) {
  ++*asked;
  co_return answer;
}

}  // namespace

TEST_F(LayoutTest, SidebarWidthFollowsTheWindowUntilTheUserToggles) {
  MainLayout layout(ref());
  layout.show();
  struct Case {
    int window;
    bool expanded;
    int width;
  } cases[] = {{1100, true, 242}, {900, false, 90}, {1500, true, 290}, {1024, true, 240}, {1023, false, 90}};
  // 1024 is the first width that expands; 1023 gives the collapsed 90. Expanded widths stay
  // between 240 and 290 here: 242 at 1100, and 290 at 1500.
  for (const Case& c : cases) {
    layout.resize(c.window, 800);
    drain();
    EXPECT_EQ(layout.sidebar()->isExpanded(), c.expanded) << c.window;
    EXPECT_EQ(layout.sidebar()->targetWidth(), c.width) << c.window;
  }
  layout.resize(1300, 800);
  drain();
  // From here the user's choice beats the window: 1600 alone would expand the sidebar, yet it
  // stays collapsed.
  layout.toggleSidebar();  // the user collapses it
  EXPECT_EQ(layout.sidebar()->targetWidth(), Sidebar::kCollapsedWidth);
  layout.resize(1600, 800);
  drain();
  EXPECT_FALSE(layout.sidebar()->isExpanded());
  layout.toggleSidebar();
  // Expanding again takes the width for the present window, not the one it had before the
  // collapse.
  EXPECT_EQ(layout.sidebar()->targetWidth(), 290);
  layout.resize(800, 600);  // the choice holds on a narrow window too
  drain();
  EXPECT_TRUE(layout.sidebar()->isExpanded());
}

TEST_F(LayoutTest, SectionsLockByRightsAndTheUserCardNamesTheUser) {
  Sidebar sidebar(ref());
  EXPECT_EQ(sidebar.entryCount(), 9);
  // With nobody signed in, the card shows a guest name and its first letter.
  EXPECT_EQ(sidebar.userName(), QStringLiteral("Invitado"));
  EXPECT_EQ(sidebar.avatarLetter(), QStringLiteral("I"));
  signIn(QStringLiteral("cajero"), QStringLiteral("cajero1"));
  EXPECT_EQ(sidebar.avatarLetter(), QStringLiteral("C"));
  for (int i = 0; i < 9; ++i) {
    // The cashier's single key opens no further section, so the two open ones are those that need
    // no right.
    const bool alwaysOpen = i == 0 || i == 7;  // Inicio, Producción
    EXPECT_EQ(sidebar.isLocked(i), !alwaysOpen) << i;
  }
  ref().read(authProvider).logout();
  signIn(QStringLiteral("admin"), kAdminPassword);
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(sidebar.isLocked(i)) << i;
}

TEST_F(LayoutTest, ALockedSectionOpensThroughTheAdministratorUnlock) {
  signIn(QStringLiteral("cajero"), QStringLiteral("cajero1"));
  // Driven by keys as typed: the window is shown and active.
  root->show();
  QApplication::setActiveWindow(root.get());
  // Qt gives the keyboard focus only inside the active window; without this, focusWidget() could
  // be null and the typed keys would have no target.
  ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
  Sidebar sidebar(ref());
  ASSERT_TRUE(sidebar.isLocked(5));  // Caja

  // Started, not run to its end: the tap waits for the dialog's answer, which the test has yet to
  // type.
  const auto tap = testing_support::start(sidebar.tapEntry(5));
  drain();
  auto* dialog = topPopupContent<AdminUnlockDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(findChildText(dialog).contains(QStringLiteral("\"Caja\" está bloqueado para su usuario.")));

  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == dialog->passwordField(); }));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("equivocada"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return dialog->errorText() == QStringLiteral("Contraseña incorrecta."); }));
  // The field still takes the keys: the refused text is replaced.
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == dialog->passwordField(); }));
  QTest::keyClicks(QApplication::focusWidget(), kAdminPassword);
  // Equality shows that the new text replaced the old one; appended keys would leave both
  // passwords in the field.
  EXPECT_EQ(dialog->passwordField()->text(), kAdminPassword);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return tap->done; }));

  const AuthState& s = ref().read(authProvider).state();
  EXPECT_EQ(s.currentUser->username, QStringLiteral("admin"));
  EXPECT_TRUE(s.adminSessionUntil);
  // A successful unlock also finishes the tap: the section is selected without a second click.
  EXPECT_EQ(sidebar.selectedIndex(), 5);
  EXPECT_FALSE(sidebar.isLocked(5));

  // While the session runs, another locked tap opens nothing more.
  EXPECT_TRUE(testing_support::runTask(requestAdminSession(ref(), QStringLiteral("Planilla"))));
  // The admin session already covers the request, so it is answered yes with no dialog.
  EXPECT_EQ(root->popupCount(), 0);
  // Its end puts the highlight back on "Inicio".
  ref().read(authProvider).endAdminSession();
  // The cashier is back and the section is locked for him again, so the selection can't stay on
  // it.
  EXPECT_EQ(sidebar.selectedIndex(), 0);
}

TEST_F(LayoutTest, APageWithUnsavedEditsIsLeftOnlyOnAYes) {
  signIn(QStringLiteral("cajero"), QStringLiteral("cajero1"));
  Sidebar sidebar(ref());
  int asked = 0;
  auto& guard = ref().read(unsavedChangesGuardProvider);
  guard.set([&asked] { return countedAnswer(&asked, false); });
  // Entry 7 is open to the cashier, so no unlock dialog comes between the tap and the guard's
  // question.
  testing_support::runTask(sidebar.tapEntry(7));  // Producción
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(sidebar.selectedIndex(), 0);

  guard.set([&asked] { return countedAnswer(&asked, true); });
  testing_support::runTask(sidebar.tapEntry(7));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(sidebar.selectedIndex(), 7);

  // An empty function removes the guard: the next tap moves on without asking and the count stays
  // at 2.
  guard.set({});
  testing_support::runTask(sidebar.tapEntry(0));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(sidebar.selectedIndex(), 0);
}

TEST_F(LayoutTest, ExitRunsTheDueBackupThenWaitsAtMostEightSecondsThenExitsWithZero) {
  const QString folder = platform.root() + QStringLiteral("/respaldos");
  QDir().mkpath(folder);
  setAutoBackup(folder);

  QStringList order;
  qint64 flushStartedAt = -1;
  qint64 exitedAt = -1;
  int exitCode = -1;
  // The flush waits on this gate, which stays shut during the exit, so only the cap can end the
  // wait.
  Gate stalled;
  ExitPort hooks;
  hooks.flushCloud = [&]() -> QCoro::Task<void> {
    order << QStringLiteral("flush");
    flushStartedAt = time.monotonicMs();
    // The gate goes in as a parameter, which the coroutine's frame copies. A capture would live in
    // the lambda object, and that is gone once the expression ends.
    return [](Gate* g) -> QCoro::Task<void> { co_await g->wait(); }(&stalled);
  };
  // Stands in for ending the process, so the test can go on and check the code and the moment.
  hooks.exit = [&](int code) {
    order << QStringLiteral("exit");
    exitCode = code;
    exitedAt = time.monotonicMs();
  };
  exitPort = hooks;

  QWidget owner;
  bool sawDialog = false;
  QObject::connect(root.get(), &Navigator::routesChanged, [&] {
    if (topPopupContent<AutoBackupProgressDialog>()) {
      sawDialog = true;
      // The routes may change several times while the dialog is on top; the check notes the backup
      // once.
      if (!order.contains(QStringLiteral("backup"))) order << QStringLiteral("backup");
    }
  });
  // 20000 is the budget of virtual time and must exceed the flush cap, or the run would stop
  // before the exit.
  runVirtual(ExitSequence::afterConfirmation(ref(), QPointer<QWidget>(&owner)), 20000);

  EXPECT_TRUE(sawDialog);
  EXPECT_EQ(order, (QStringList{QStringLiteral("backup"), QStringLiteral("flush"), QStringLiteral("exit")}));
  EXPECT_EQ(exitCode, 0);
  // The clock is virtual, so the wait equals the cap exactly and needs no tolerance.
  EXPECT_EQ(exitedAt - flushStartedAt, ExitSequence::kFlushCapMs);
  EXPECT_EQ(QDir(folder).entryList({QStringLiteral("auto_backup_*.json")}, QDir::Files).size(), 1);
  // Lets the suspended flush finish while the gate it points to still exists.
  stalled.release();
}

TEST_F(LayoutTest, ExitWithoutAFolderSkipsTheBackupDialog) {
  // The backup is enabled, but a folder of blanks counts as none.
  setAutoBackup(QStringLiteral("  "));
  int exits = 0;
  ExitPort hooks;
  // Counts 1 for code 0 and 100 for another code, so a total of 1 means a single exit with code 0.
  hooks.exit = [&](int code) { exits += code == 0 ? 1 : 100; };
  exitPort = hooks;
  QWidget owner;
  bool sawDialog = false;
  // Keeps a true once seen: a popup that opened and closed again would still be noticed at the
  // end.
  QObject::connect(root.get(), &Navigator::routesChanged, [&] { sawDialog = sawDialog || root->popupCount() > 0; });
  runVirtual(ExitSequence::afterConfirmation(ref(), QPointer<QWidget>(&owner)));
  EXPECT_FALSE(sawDialog);
  EXPECT_EQ(exits, 1);
}
