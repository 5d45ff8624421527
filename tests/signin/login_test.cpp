// The sign-in dialog: quick pick, validation, refusals, the unfinished
// register close, the first-run notice and the setup wizard.

#include "signin_fixture.h"
#include "support/scripted_ports.h"

#include "base/config/install_config.h"
#include "data/register/fiscal_closure_repository.h"
#include "services/log/local_log_service.h"
#include "state/settings/general_settings_provider.h"
#include "ui/access/login_dialog.h"
#include "ui/support/support_fab.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <engine/channels.h>
#include <stdexcept>

using namespace signin_test;

namespace {

class LoginTest : public ShellTest {
protected:
  void SetUp() override {
    root = std::make_unique<Navigator>(nullptr, &appNavigatorKey);
    root->resize(1440, 900);
  }
  void TearDown() override {
    // A dialog left open is dismissed with the navigator; its awaiting
    // coroutine resumes on the next turn of the loop, while `shown` still lives.
    root.reset();
    drain();
  }
  // The override holds the address, so a test can put new hooks into loginPort between two
  // dialogs.
  std::vector<ProviderOverride> moreOverrides() override { return {testing_support::scriptedLoginFlow(&loginPort)}; }

  // Returns the notifier once its record is loaded; until then record() is null. It uses EXPECT
  // because an ASSERT can't be used in a function that returns a value.
  GeneralSettingsNotifier& settings() {
    GeneralSettingsNotifier& s = ref().read(generalSettingsProvider);
    EXPECT_TRUE(waitUntil([&] { return s.record() != nullptr; }));
    return s;
  }
  // Leaves the first-run state, in which the dialog shows the default administrator notice and
  // leads to the setup wizard.
  void completeSetup() { testing_support::runTask(settings().markSetupCompleted()); }

  // What the dialog answered, written by the coroutine that awaits it. Shared
  // with that coroutine, which may resume after the test body has returned.
  struct Shown {
    // Kept apart from `closed`, because a dialog may end without an answer: then `closed` is true
    // and this stays empty.
    std::optional<bool> result;
    bool closed = false;
  };

  // Opens the dialog on the root navigator; `shown` gets its answer.
  LoginDialog* open() {
    auto* dialog = new LoginDialog(ref());
    // A new object for each dialog, so a coroutine left from an earlier one writes to its own
    // answer and not to this one's.
    shown = std::make_shared<Shown>();
    // The lambda captures nothing and takes all it needs as parameters, which the coroutine's
    // frame copies. Captures would die with the temporary lambda while the dialog is still open.
    showing = [](Ref r, LoginDialog* d, std::shared_ptr<Shown> out) -> QCoro::Task<void> {
      PopupOptions o = dialogOptions();
      // A click beside the dialog must not close it, so it ends only by an answer or when the test
      // removes it.
      o.barrierDismissible = false;
      QCoro::Task<std::optional<bool>> asking = showDialog<bool>(r, d, o);
      out->result = co_await std::move(asking);
      out->closed = true;
    }(ref(), dialog, shown);
    // Lets the queued work of opening run before the test looks at the dialog.
    drain();
    return dialog;
  }

  // Shows the window and makes it the active one, so the focus can be read.
  void activate() {
    root->show();
    QApplication::setActiveWindow(root.get());
    // A failed ASSERT leaves only this helper: the test is marked as failed but its body goes on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
  }

  // The sign-in's port as this test scripts it; empty members are the application's.
  LoginFlowPort loginPort;
  std::unique_ptr<Navigator> root;
  std::shared_ptr<Shown> shown;
  // Keeps the awaiting coroutine's task with the fixture, so it is still there after open()
  // returns.
  std::optional<QCoro::Task<void>> showing;
};

}  // namespace

TEST_F(LoginTest, QuickPickForOneToFiveActiveUsers) {
  completeSetup();
  struct Case {
    int active;
    bool quickPick;
  } cases[] = {{0, false}, {1, true}, {5, true}, {6, false}};
  for (const Case& c : cases) {
    backend.users.clear();
    // One inactive user is present in each round and must not count: with none active the form is
    // shown, and with five active the quick pick still is, although six users exist.
    backend.add(user(100, QStringLiteral("inactivo"), false), QStringLiteral("x"));
    for (int i = 0; i < c.active; ++i) backend.add(user(i + 1, QStringLiteral("u%1").arg(i)), QStringLiteral("123456"));
    ref().read(authProvider).logout();  // reloads the users
    drain();
    LoginDialog dialog(ref());
    drain();
    EXPECT_EQ(dialog.isQuickPick(), c.quickPick) << c.active;
    // One tile for each active user in quick pick, none in the form: 5 give 5 tiles, 6 give 0.
    EXPECT_EQ(dialog.userTiles().size(), c.quickPick ? c.active : 0) << c.active;
  }
}

TEST_F(LoginTest, QuickPickSkipsTheLengthCheckThatTheFormApplies) {
  completeSetup();
  // Three characters, fewer than the six the form asks for, so this sign-in can succeed only where
  // the length isn't checked.
  backend.add(user(1, QStringLiteral("ana")), QStringLiteral("abc"));
  ref().read(authProvider).logout();
  drain();
  LoginDialog* dialog = open();
  ASSERT_TRUE(dialog->isQuickPick());

  // Runs the task while moving the test clock, since a submit waits on timers that would otherwise
  // stand still.
  runVirtual(dialog->submit());
  EXPECT_EQ(dialog->errorText(), QStringLiteral("Selecciona un usuario"));
  dialog->userTiles().first()->click();
  // The click also fills the name field, which quick pick keeps hidden and submit reads.
  EXPECT_EQ(dialog->usernameField()->text(), QStringLiteral("ana"));
  runVirtual(dialog->submit());
  EXPECT_EQ(dialog->errorText(), QStringLiteral("Ingresa tu contraseña"));
  // Both refusals came from the dialog itself; no sign-in reached the backend.
  EXPECT_TRUE(backend.loginCalls.isEmpty());

  dialog->passwordField()->setText(QStringLiteral("abc"));
  runVirtual(dialog->submit());
  ASSERT_TRUE(waitUntil([&] { return shown->closed; }));
  EXPECT_EQ(shown->result, true);
  EXPECT_EQ(ref().read(authProvider).state().currentUser->username, QStringLiteral("ana"));
}

// Typed blind before a tile is picked: no hidden field takes the keys, so
// neither a name nor a sign-in comes of them.
TEST_F(LoginTest, KeysBeforeATileIsPickedAskForAUser) {
  completeSetup();
  backend.add(user(1, QStringLiteral("admin")), QStringLiteral("123456"));
  backend.add(user(2, QStringLiteral("ana")), QStringLiteral("654321"));
  ref().read(authProvider).logout();
  drain();
  // The window is made active before the dialog opens, so the dialog can take the focus as it
  // appears.
  activate();
  LoginDialog* dialog = open();
  ASSERT_TRUE(dialog->isQuickPick());
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != nullptr; }));
  // As someone would type without looking: the name and Return, then the password and Return. Each
  // must end in the same request to pick a user.
  for (const QString& typed : {QStringLiteral("admin"), QStringLiteral("123456")}) {
    QTest::keyClicks(QApplication::focusWidget(), typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
      // Advances the clock only until the message appears. One step more could fire the timer that
      // clears it, and the check below would find it empty.
      if (time.pendingTimers() > 0 && dialog->errorText().isEmpty()) time.advanceToNext();
      return !dialog->errorText().isEmpty();
    })) << typed.toStdString();
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Selecciona un usuario")) << typed.toStdString();
    EXPECT_TRUE(dialog->usernameField()->text().isEmpty()) << typed.toStdString();
    // If the hidden name field had the focus, the typed name would be taken and could lead to a
    // sign-in.
    EXPECT_NE(QApplication::focusWidget(), dialog->usernameField());
    // The message goes by itself.
    ASSERT_TRUE(waitUntil([&] {
      if (time.pendingTimers() > 0) time.advanceToNext();
      return dialog->errorText().isEmpty();
    }));
  }
  EXPECT_TRUE(backend.loginCalls.isEmpty());
  EXPECT_FALSE(ref().read(authProvider).state().currentUser);
}

TEST_F(LoginTest, FormModeValidatesAndShowsRefusals) {
  completeSetup();
  // Six active users are one too many for quick pick, so the dialog shows the form.
  for (int i = 0; i < 6; ++i) backend.add(user(i + 1, QStringLiteral("u%1").arg(i)), QStringLiteral("123456"));
  backend.add(user(9, QStringLiteral("baja"), false), QStringLiteral("123456"));
  ref().read(authProvider).logout();
  drain();
  LoginDialog* dialog = open();
  ASSERT_FALSE(dialog->isQuickPick());

  // Blanks count as an empty name. The password is too short as well, and both messages must
  // appear at once.
  dialog->usernameField()->setText(QStringLiteral("   "));
  dialog->passwordField()->setText(QStringLiteral("abc"));
  runVirtual(dialog->submit());
  EXPECT_EQ(dialog->usernameMessage(), QStringLiteral("Ingresa tu usuario"));
  EXPECT_EQ(dialog->passwordMessage(), QStringLiteral("Mínimo 6 caracteres"));
  EXPECT_TRUE(backend.loginCalls.isEmpty());

  dialog->usernameField()->setText(QStringLiteral("u1"));
  dialog->passwordField()->setText(QStringLiteral("equivocada"));
  runVirtual(dialog->submit());
  EXPECT_EQ(dialog->errorText(), QStringLiteral("Usuario o contraseña inválidos."));
  // Leaves the first message with about a second to go. If its timer weren't replaced, it would
  // clear the second message long before that one's 5 s.
  advance(4000);
  dialog->usernameField()->setText(QStringLiteral("baja"));
  dialog->passwordField()->setText(QStringLiteral("123456"));
  runVirtual(dialog->submit());
  // The password is right but the account is inactive, so the text differs from the one for wrong
  // credentials.
  EXPECT_EQ(dialog->errorText(), QStringLiteral("Tu cuenta está inactiva. Contacta al administrador."));
  advance(4000);  // a second refusal shows for a full 5 seconds
  EXPECT_FALSE(dialog->errorText().isEmpty());
  // 4000 + 1000 completes the 5 s of the second message.
  advance(1000);
  EXPECT_TRUE(dialog->errorText().isEmpty());
  EXPECT_FALSE(shown->closed);
}

TEST_F(LoginTest, FirstRunShowsTheConfiguredPasswordPrefillsAndOpensTheWizard) {
  backend.add(user(1, QStringLiteral("admin")), QStringLiteral("731902"));
  // The password comes from the installation's config file.
  QFile file(InstallConfig::locate(platform.supportDir()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Written before the dialog opens, because the dialog reads it while opening.
  file.write(R"({"initialAdminPassword": "731902"})");
  file.close();
  // Only waits for the record. Setup is not marked as completed, so this counts as a first run.
  settings();
  int wizards = 0;
  LoginFlowPort hooks;
  hooks.openSetupWizard = [&](Ref) { ++wizards; };
  // In place before open(), so the wizard hook is counted from the dialog's first step.
  loginPort = hooks;

  LoginDialog* dialog = open();
  ASSERT_TRUE(waitUntil([&] { return dialog->passwordField()->text() == QStringLiteral("731902"); }));
  EXPECT_EQ(dialog->noticeText(),
            QStringLiteral("Usuario administrador por defecto: admin / 731902. Podrás cambiarla luego desde Ajustes."));
  EXPECT_EQ(dialog->usernameField()->text(), QStringLiteral("admin"));
  // The prefilled password is shown in plain characters so the user can read it; without one the
  // field hides its text.
  EXPECT_EQ(dialog->passwordField()->echoMode(), QLineEdit::Normal);
  ASSERT_EQ(dialog->userTiles().size(), 1);
  // The only active user comes preselected, so the prefilled dialog can be submitted with no click
  // on a tile.
  EXPECT_TRUE(dialog->userTiles().first()->isChecked());

  // The button's feedback: a spinner, then a check mark, in place of its label.
  QCoro::Task<void> signingIn = dialog->submit();
  // The task is held, not run to its end with runVirtual, so the test can stop the clock at each
  // stage: 1 is the spinner, 2 the check mark.
  ASSERT_TRUE(waitUntil([&] { return dialog->feedbackStage() == 1; }));
  auto* spinner = dialog->findChild<QWidget*>(QStringLiteral("loginSpinner"));
  ASSERT_NE(spinner, nullptr);
  // The window was never shown, so isVisible() would be false. isVisibleTo(dialog) asks whether
  // the spinner would appear if the dialog did.
  EXPECT_TRUE(spinner->isVisibleTo(dialog));
  EXPECT_TRUE(dialog->submitButton()->text().isEmpty());
  EXPECT_TRUE(dialog->submitButton()->icon().isNull());
  advance(LoginDialog::kSpinnerMs);
  EXPECT_EQ(dialog->feedbackStage(), 2);
  EXPECT_FALSE(spinner->isVisibleTo(dialog));
  EXPECT_FALSE(dialog->submitButton()->icon().isNull());
  EXPECT_TRUE(dialog->submitButton()->text().isEmpty());
  advance(LoginDialog::kCheckMs);
  // Waits for the task as well as the answer, so the submit is not left suspended when its local
  // task goes.
  ASSERT_TRUE(waitUntil([&] { return shown->closed && signingIn.isReady(); }));
  // The wizard opens after the dialog has closed, not with it: still 0 here, and 1 after another
  // 200 ms.
  EXPECT_EQ(wizards, 0);
  advance(200);
  EXPECT_EQ(wizards, 1);
}

TEST_F(LoginTest, WithoutAConfiguredPasswordNothingIsFilledInAndTheConfigIsNotWritten) {
  backend.add(user(1, QStringLiteral("admin")), kAdminPassword);
  settings();  // the first setup is not completed
  const QString path = InstallConfig::locate(platform.supportDir());
  const struct {
    const char* what;
    // Empty means no file at all, unlike a file that lacks the password; the two cases must end
    // alike.
    std::optional<QByteArray> content;
  } cases[] = {
      {"no config file", std::nullopt},
      {"a config without the password", QByteArray(R"({"projectId": "talloracloud"})")},
  };
  for (const auto& c : cases) {
    // Clears what the case before may have left, so "no config file" really starts without one.
    QFile::remove(path);
    if (c.content) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(*c.content);
    }
    // Counted before the dialog opens, so the wait below is met by this dialog's own request and
    // not by an earlier one.
    const auto asked = platform.calls(QString::fromLatin1(engine::channels::kPathProvider)).size();
    LoginDialog* dialog = open();
    // The dialog reads the config once the path service answered.
    ASSERT_TRUE(
        waitUntil([&] { return platform.calls(QString::fromLatin1(engine::channels::kPathProvider)).size() > asked; }));
    // Lets the dialog finish reading. The checks below expect empty fields and would also pass,
    // without proving anything, if they ran before the config was read.
    drain();
    EXPECT_EQ(dialog->noticeText(),
              QStringLiteral("Usuario administrador por defecto: admin. Podrás cambiarla luego desde Ajustes."))
        << c.what;
    EXPECT_TRUE(dialog->passwordField()->text().isEmpty()) << c.what;
    EXPECT_EQ(dialog->passwordField()->echoMode(), QLineEdit::Password) << c.what;
    EXPECT_TRUE(dialog->defaultPassword().isEmpty()) << c.what;
    // The dialog must neither create a missing file nor delete the one it found.
    EXPECT_EQ(QFile::exists(path), c.content.has_value()) << c.what;
    if (c.content) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      // Compared byte for byte, so rewriting the file with the same meaning but another layout
      // would fail too.
      EXPECT_EQ(file.readAll(), *c.content) << c.what;
    }
    // Removes this dialog before the next case opens its own on the same navigator.
    root->popAllPopups();
    drain();
  }
}

TEST_F(LoginTest, TheFieldToCorrectKeepsTheFocus) {
  completeSetup();
  for (int i = 0; i < 6; ++i) backend.add(user(i + 1, QStringLiteral("u%1").arg(i)), QStringLiteral("123456"));
  ref().read(authProvider).logout();
  drain();
  activate();
  LoginDialog* dialog = open();
  ASSERT_FALSE(dialog->isQuickPick());
  QLineEdit* name = dialog->usernameField();
  QLineEdit* password = dialog->passwordField();

  // A failed check: the first failing field takes the focus; both are outlined.
  password->setText(QStringLiteral("abc"));
  // The focus starts on the password, so finding it on the name afterwards shows that the failed
  // check moved it.
  password->setFocus();
  runVirtual(dialog->submit());
  EXPECT_EQ(QApplication::focusWidget(), name);
  EXPECT_TRUE(name->property("invalid").toBool());
  EXPECT_TRUE(password->property("invalid").toBool());
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("u1"));
  EXPECT_EQ(name->text(), QStringLiteral("u1"));

  // A refusal: the password is there to be typed again, its old text selected.
  password->setText(QStringLiteral("equivocada"));
  runVirtual(dialog->submit());
  EXPECT_EQ(dialog->errorText(), QStringLiteral("Usuario o contraseña inválidos."));
  // A refusal is not a fault of one field, so the outlines of the earlier check are gone.
  EXPECT_FALSE(name->property("invalid").toBool());
  EXPECT_FALSE(password->property("invalid").toBool());
  // A disabled field would lose the focus and take no keys, so it must be enabled again before it
  // is focused.
  EXPECT_TRUE(password->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), password);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("123456"));
  // The old text was selected, so typing replaces it; otherwise the wrong password would still be
  // in front.
  EXPECT_EQ(password->text(), QStringLiteral("123456"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] {
    // The sign-in goes through timed stages before the dialog closes, so the clock is stepped from
    // timer to timer until it does.
    if (time.pendingTimers() > 0) time.advanceToNext();
    return shown->closed;
  }));
  EXPECT_EQ(shown->result, true);
}

namespace {

// What the hooks answer, and the order they were called in. It is filled by the hooks through a
// pointer, so it must outlive the sign-in.
struct CloseScript {
  // Empty means that no shift is open.
  std::optional<qint64> openShift;
  bool shiftResult = false;
  bool closingResult = false;
  QStringList calls;
};

// Builds hooks that note each call and answer from the script. They capture only the pointer, so a
// result is read when the hook is called and not when the port is built.
LoginFlowPort scripted(CloseScript* s) {
  LoginFlowPort h;
  h.findOpenShift = [s](Ref) -> QCoro::Task<std::optional<qint64>> {
    s->calls << QStringLiteral("find");
    // The value is handed over as a parameter, so the coroutine's frame owns it and needs neither
    // the script nor the lambda later.
    return [](std::optional<qint64> v) -> QCoro::Task<std::optional<qint64>> { co_return v; }(s->openShift);
  };
  h.closeShift = [s](Ref, qint64 id) -> QCoro::Task<bool> {
    s->calls << QStringLiteral("shift %1").arg(id);
    return [](bool v) -> QCoro::Task<bool> { co_return v; }(s->shiftResult);
  };
  h.finishClosing = [s](Ref) -> QCoro::Task<bool> {
    s->calls << QStringLiteral("closing");
    return [](bool v) -> QCoro::Task<bool> { co_return v; }(s->closingResult);
  };
  h.openSetupWizard = [](Ref) {};
  return h;
}

}  // namespace

TEST_F(LoginTest, UnfinishedCloseMustBeFinishedOrTheUserIsSignedOut) {
  backend.add(user(1, QStringLiteral("admin")), kAdminPassword);
  backend.add(user(2, QStringLiteral("cajero")), QStringLiteral("cajero1"));
  GeneralSettingsNotifier& s = settings();
  testing_support::runTask(s.markSetupCompleted());
  // Marks a register close as under way, which is what makes a sign-in run the checks below.
  testing_support::runTask(s.setClosingProcessStatus(true));
  // The close was left with its closing open.
  run([](AppDatabase& d) { return FiscalClosureRepository(d).openClosure(0); });

  struct Case {
    const char* what;
    bool shifts;
    std::optional<qint64> openShift;
    bool shiftResult;
    bool closingResult;
    // The hooks expected, in order; a step that should be skipped must be missing here.
    QStringList calls;
    bool signedIn;
  } cases[] = {
      {"shift left open, closed", true, 41, true, false, {"find", "shift 41"}, true},
      {"shift left open, left", true, 41, false, true, {"find", "shift 41"}, false},
      {"shifts on, no open shift", true, std::nullopt, false, true, {"find", "closing"}, true},
      {"shifts off, closing finished", false, 41, true, true, {"closing"}, true},
      {"shifts off, closing left", false, 41, true, false, {"closing"}, false},
  };
  // Only one path decides. With shift 41 open, closeShift alone counts: in the first case
  // finishClosing would say no, yet the user gets in. With shifts off, 41 is never looked for.
  // With shifts on and none open, the closing follows the search.
  for (const Case& c : cases) {
    testing_support::runTask(s.updateEnableShifts(c.shifts));
    // A case that ended signed in would otherwise leave its user for the next one.
    ref().read(authProvider).logout();
    CloseScript script{c.openShift, c.shiftResult, c.closingResult, {}};
    // The port points into this round's script, and the next round replaces it before opening a
    // dialog.
    loginPort = scripted(&script);
    LoginDialog* dialog = open();
    dialog->usernameField()->setText(QStringLiteral("cajero"));
    dialog->passwordField()->setText(QStringLiteral("cajero1"));
    runVirtual(dialog->submit());
    drain();
    EXPECT_EQ(script.calls, c.calls) << c.what;
    EXPECT_EQ(shown->closed, c.signedIn) << c.what;
    // The password was accepted in each case, so an empty user here means that the dialog signed
    // him out again.
    EXPECT_EQ(ref().read(authProvider).state().currentUser.has_value(), c.signedIn) << c.what;
    if (!shown->closed) {
      // The label is back in place of the spinner, so the sign-in can be tried again.
      EXPECT_EQ(dialog->submitButton()->text(), QStringLiteral("Iniciar sesión")) << c.what;
      root->popAllPopups();
      drain();
    }
  }
}

TEST_F(LoginTest, FailuresAfterTheCheckAreLoggedWithTheirStack) {
  openLog();
  backend.add(user(2, QStringLiteral("cajero")), QStringLiteral("cajero1"));
  GeneralSettingsNotifier& s = settings();
  testing_support::runTask(s.markSetupCompleted());
  testing_support::runTask(s.setClosingProcessStatus(true));
  // Shifts are on so that both hooks run: the failed search for a shift is logged and the sign-in
  // goes on to the closing, whose failure ends it.
  testing_support::runTask(s.updateEnableShifts(true));
  run([](AppDatabase& d) { return FiscalClosureRepository(d).openClosure(0); });
  LoginFlowPort hooks;
  hooks.findOpenShift = [](Ref) -> QCoro::Task<std::optional<qint64>> {
    return []() -> QCoro::Task<std::optional<qint64>> {
      throw std::runtime_error("base de datos ocupada");
      // Never reached, but the co_return makes the lambda a coroutine. The exception is then kept
      // in the task and thrown where it is awaited, not at the call of the hook.
      co_return std::nullopt;
    }();
  };
  hooks.finishClosing = [](Ref) -> QCoro::Task<bool> {
    return []() -> QCoro::Task<bool> {
      throw std::runtime_error("diálogo sin pantalla");
      co_return false;
    }();
  };
  loginPort = hooks;
  LoginDialog* dialog = open();
  dialog->usernameField()->setText(QStringLiteral("cajero"));
  dialog->passwordField()->setText(QStringLiteral("cajero1"));
  runVirtual(dialog->submit());

  // The user sees the second failure only, its text after a fixed opening; the first one appears
  // in the log alone.
  EXPECT_EQ(dialog->errorText(), QStringLiteral("Error interno: diálogo sin pantalla"));
  EXPECT_FALSE(shown->closed);
  // The line under STACKTRACE names the step that failed, so the two errors of one submit can be
  // told apart.
  const QString shiftLine = QStringLiteral("] ❌ Error verificando turnos: \nERROR: base de datos ocupada\nSTACKTRACE:\n"
                                           "LoginDialog::submit › turno abierto del cierre\n#0 ");
  const QString submitLine = QStringLiteral("] ") + LoginDialog::kUnhandled +
                             QStringLiteral("\nERROR: diálogo sin pantalla\nSTACKTRACE:\n"
                                            "LoginDialog::submit › cierre de caja pendiente\n#0 ");
  // Waits because the lines may reach the file after the submit has ended, and prints the whole
  // log if they don't.
  EXPECT_TRUE(waitUntil([&] { return logText().contains(shiftLine) && logText().contains(submitLine); }))
      << logText().toStdString();
  LocalLogService::stop();
}

TEST_F(LoginTest, ALongErrorGrowsTheBannerAndTheSupportButtonSitsInTheWindowsCorner) {
  backend.add(user(2, QStringLiteral("cajero")), QStringLiteral("cajero1"));
  GeneralSettingsNotifier& s = settings();
  testing_support::runTask(s.markSetupCompleted());
  testing_support::runTask(s.setClosingProcessStatus(true));
  run([](AppDatabase& d) { return FiscalClosureRepository(d).openClosure(0); });  // a close left unfinished
  LoginFlowPort hooks;
  hooks.finishClosing = [](Ref) -> QCoro::Task<bool> {
    return []() -> QCoro::Task<bool> {
      // Long enough to need several lines in the card, which is what the height checks below
      // depend on.
      throw std::runtime_error("no se pudo leer el cierre pendiente porque la base de datos estaba bloqueada por otra "
                               "ventana del programa; vuelva a intentarlo en unos segundos o reinicie el equipo");
      co_return false;
    }();
  };
  loginPort = hooks;
  // The window must be shown here: positions, visibility and wrapped heights are measured for
  // real.
  root->show();
  LoginDialog* dialog = open();
  // The floating button: in the window's bottom right corner, beside the card.
  SupportFab* fab = dialog->supportFab();
  ASSERT_NE(fab, nullptr);
  ASSERT_TRUE(waitUntil([&] { return fab->isVisible(); }));
  // Both rectangles are mapped to the window's coordinates; in their own they would each start at
  // 0, 0 and always overlap.
  const QRect button(fab->mapTo(root.get(), QPoint()), fab->size());
  const QRect card(dialog->mapTo(root.get(), QPoint()), dialog->size());
  EXPECT_FALSE(card.intersects(button)) << card.right() << " " << button.left();
  // In a window 1440 by 900, the button's right edge must lie beyond 1340 and its bottom edge
  // beyond 800.
  EXPECT_LT(root->width() - button.right(), 100);
  EXPECT_LT(root->height() - button.bottom(), 100);

  dialog->usernameField()->setText(QStringLiteral("cajero"));
  dialog->passwordField()->setText(QStringLiteral("cajero1"));
  runVirtual(dialog->submit());
  // Stops here if the dialog closed, since there would be no banner left to measure.
  ASSERT_FALSE(shown->closed);
  ASSERT_TRUE(dialog->errorText().startsWith(QStringLiteral("Error interno: ")));
  auto* error = dialog->findChild<QLabel*>(QStringLiteral("loginError"));
  ASSERT_NE(error, nullptr);
  // Several lines, each shown whole.
  EXPECT_TRUE(waitUntil([&] { return error->height() >= error->heightForWidth(error->width()); }))
      << error->height() << " < " << error->heightForWidth(error->width());
  // More than two lines of text, so a label cut to one or two lines can't pass.
  EXPECT_GT(error->height(), 2 * error->fontMetrics().height());
}

TEST_F(LoginTest, SupportAccessClosesTheDialogWithoutTheChecks) {
  GeneralSettingsNotifier& s = settings();
  // A close is pending, so a sign-in with a password would call the close hooks; support access
  // must pass them by.
  testing_support::runTask(s.setClosingProcessStatus(true));
  CloseScript script;
  LoginFlowPort hooks = scripted(&script);
  hooks.supportAccess = [](Ref) -> QCoro::Task<bool> { return []() -> QCoro::Task<bool> { co_return true; }(); };
  loginPort = hooks;
  LoginDialog* dialog = open();
  EXPECT_TRUE(LoginDialog::isShowing());
  runVirtual(dialog->supportAccess());
  ASSERT_TRUE(waitUntil([&] { return shown->closed; }));
  EXPECT_EQ(shown->result, true);
  // Neither the shift nor the closing was asked about.
  EXPECT_TRUE(script.calls.isEmpty());
  drain();
  // An object given to deleteLater() goes only when its DeferredDelete event is handled, which
  // ordinary event processing may put off. Sending it here destroys the dialog, and only then is
  // isShowing() expected to be false.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(LoginDialog::isShowing());
}
