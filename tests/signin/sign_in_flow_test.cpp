// The sign-in flow without its dialog: the refusals it turns into texts, the
// settings it reads, the register close it asks for and the sign-out when
// that close is left, and the open-shift lookup over the database.

#include "signin_fixture.h"

#include "data/register/fiscal_closure_repository.h"
#include "data/register/work_shift_repository.h"
#include "state/access/sign_in_flow.h"
#include "state/settings/general_settings_provider.h"

#include <stdexcept>

using namespace signin_test;

namespace {

// Stands in for the open-shift lookup: counts its calls, answers `shift` or fails.
struct Lookup {
  // Handed back as it is: 41 plays an open shift, an empty value plays none.
  std::optional<qint64> shift;
  // Wins over `shift`: with {41, true} the lookup throws and 41 is never returned.
  bool fails = false;
  int calls = 0;

  // The returned function keeps a pointer to this Lookup, so the Lookup must outlive the flow. The
  // tests declare it first for that reason. The call is counted before the answer is made, so a
  // failing lookup counts too.
  SignInFlow::FindOpenShift hook() {
    return [this](Ref) {
      ++calls;
      return answer(shift, fails);
    };
  }
  // A static coroutine with parameters by value: its frame holds its own copies and depends on
  // neither the Lookup nor the lambda. As it is a coroutine, the throw is kept in the task and
  // comes out where the flow awaits it, not at the call.
  static QCoro::Task<std::optional<qint64>> answer(std::optional<qint64> shift, bool fails) {
    if (fails) throw std::runtime_error("base de datos ocupada");
    co_return shift;
  }
};

class SignInFlowTest : public ShellTest {
protected:
  // One account for each outcome the tests need: an administrator, a cashier with a single
  // permission, and an account that is switched off.
  void SetUp() override {
    backend.add(user(1, QStringLiteral("admin")), kAdminPassword);
    backend.add(user(2, QStringLiteral("cajero")), QStringLiteral("cajero1"), {QStringLiteral("ventas.crear")});
    backend.add(user(3, QStringLiteral("baja"), false), QStringLiteral("baja12"));
  }
  // Waits for a record and not just for the end of loading, since callers go on to dereference it.
  GeneralSettingsNotifier& settings() {
    GeneralSettingsNotifier& s = ref().read(generalSettingsProvider);
    EXPECT_TRUE(waitUntil([&] { return s.record() != nullptr; }));
    return s;
  }
  // Looks the state up again at each call, so checks after a sign-in, a logout or a change of
  // container see the current one.
  const AuthState& auth() { return ref().read(authProvider).state(); }
};

}  // namespace

TEST_F(SignInFlowTest, RefusalsBecomeTheTextsToShowAndNobodyIsSignedIn) {
  // A wrong password and an unknown name give the same text. For an inactive account its state is
  // what gets reported, even with a wrong password, and the name matches in any case: "BAJA" with
  // "otra" gets the inactive text.
  const struct {
    const char* name;
    const char* password;
    const char* message;
    bool inactive;
  } cases[] = {
      {"cajero", "equivocada", "Usuario o contraseña inválidos.", false},
      {"nadie", "cajero1", "Usuario o contraseña inválidos.", false},
      {"baja", "baja12", "Tu cuenta está inactiva. Contacta al administrador.", true},
      {"BAJA", "otra", "Tu cuenta está inactiva. Contacta al administrador.", true},
  };
  for (const auto& c : cases) {
    // The flow is new for each case but the session is shared, so the checks below also show that
    // no earlier case left a user or a loading state behind.
    SignInFlow flow(ref());
    const std::optional<SignInFlow::Refusal> refusal =
        runVirtual(flow.signIn(QString::fromUtf8(c.name), QString::fromUtf8(c.password)));
    // An ASSERT, because the refusal is dereferenced next.
    ASSERT_TRUE(refusal) << c.name;
    EXPECT_EQ(refusal->message, QString::fromUtf8(c.message)) << c.name;
    EXPECT_EQ(refusal->inactive, c.inactive) << c.name;
    EXPECT_FALSE(auth().currentUser) << c.name;
    EXPECT_FALSE(auth().isLoading) << c.name;
  }
}

TEST_F(SignInFlowTest, SignsInThenReadsTheSettingsOnceLoaded) {
  Lookup lookup;
  // The settings are still loading when the flow asks for them.
  SignInFlow flow(ref(), lookup.hook());
  // signIn returns a refusal or nothing, so an empty result is the success.
  EXPECT_FALSE(runVirtual(flow.signIn(QStringLiteral("cajero"), QStringLiteral("cajero1"))));
  ASSERT_TRUE(auth().currentUser);
  EXPECT_EQ(auth().currentUser->username, QStringLiteral("cajero"));
  EXPECT_EQ(auth().permissions, QStringList{QStringLiteral("ventas.crear")});

  // Waits for the settings before the two questions are asked. A fresh database has no close under
  // way but its setup still to do.
  runVirtual(flow.loadSettings());
  EXPECT_FALSE(flow.closingPending());
  EXPECT_TRUE(flow.setupPending());
  // Loading the settings must not look for shifts; that belongs to pendingClose.
  EXPECT_EQ(lookup.calls, 0);

  testing_support::runTask(settings().markSetupCompleted());
  // A second flow gets its answer from the stored settings: once the setup is marked complete,
  // nothing is pending.
  SignInFlow again(ref(), lookup.hook());
  runVirtual(again.loadSettings());
  EXPECT_FALSE(again.setupPending());
  EXPECT_FALSE(again.closingPending());
}

TEST_F(SignInFlowTest, AnUnfinishedCloseMustBeFinishedOrTheUserIsSignedOutAgain) {
  // The close was left with its closing open.
  run([](AppDatabase& d) { return FiscalClosureRepository(d).openClosure(0); });
  GeneralSettingsNotifier& s = settings();
  // With the setup done, the close is the only thing that can hold the user back.
  testing_support::runTask(s.markSetupCompleted());
  // The flag and the open closure are both needed. A flag without a closure is treated as stale
  // and cleared, as a later test shows.
  testing_support::runTask(s.setClosingProcessStatus(true));
  const QString shiftNotice =
      QStringLiteral("Se detectó un turno abierto. Debe cerrarlo para continuar con el cierre de caja.");
  const QString closingNotice = QStringLiteral("Cierre de caja pendiente. Debe finalizarlo para acceder.");
  // Row one: shifts are on, so the lookup runs once, finds 41 and the shift notice is shown. Row
  // four has the same 41 ready, but shifts are off: no lookup, no shift, and the closing notice
  // instead. `finished` is what the test reports back as the outcome of the close.
  const struct {
    const char* what;
    bool shifts;
    std::optional<qint64> found;
    int lookups;
    std::optional<qint64> openShift;
    QString message;
    bool finished;
  } cases[] = {
      {"shift left open, closed", true, 41, 1, 41, shiftNotice, true},
      {"shift left open, left", true, 41, 1, 41, shiftNotice, false},
      {"shifts on, none open", true, std::nullopt, 1, std::nullopt, closingNotice, true},
      {"shifts off: no lookup", false, 41, 0, std::nullopt, closingNotice, true},
      {"shifts off, closing left", false, 41, 0, std::nullopt, closingNotice, false},
  };
  for (const auto& c : cases) {
    testing_support::runTask(s.updateEnableShifts(c.shifts));
    // A new Lookup for each case, so its count starts at zero.
    Lookup lookup{c.found};
    SignInFlow flow(ref(), lookup.hook());
    ASSERT_FALSE(runVirtual(flow.signIn(QStringLiteral("cajero"), QStringLiteral("cajero1")))) << c.what;
    runVirtual(flow.loadSettings());
    ASSERT_TRUE(flow.closingPending()) << c.what;
    EXPECT_FALSE(flow.setupPending()) << c.what;
    const SignInFlow::PendingClose close = runVirtual(flow.pendingClose());
    EXPECT_EQ(lookup.calls, c.lookups) << c.what;
    EXPECT_EQ(close.openShift, c.openShift) << c.what;
    EXPECT_EQ(close.message, c.message) << c.what;
    // closeFinished hands its argument back, and on false it also signs the user out, which the
    // next line checks.
    EXPECT_EQ(flow.closeFinished(c.finished), c.finished) << c.what;
    EXPECT_EQ(auth().currentUser.has_value(), c.finished) << c.what;
    // The finished cases leave the user signed in, so each pass ends signed out for the next.
    ref().read(authProvider).logout();
  }
}

TEST_F(SignInFlowTest, AFailedShiftLookupIsLoggedAndTheClosingIsAskedFor) {
  openLog();
  // Without an open closure the flag would count as stale and the lookup would never be reached.
  run([](AppDatabase& d) { return FiscalClosureRepository(d).openClosure(0); });
  GeneralSettingsNotifier& s = settings();
  testing_support::runTask(s.setClosingProcessStatus(true));
  testing_support::runTask(s.updateEnableShifts(true));
  Lookup lookup{41, true};
  SignInFlow flow(ref(), lookup.hook());
  // No sign-in comes first: loading the settings and working out the pending close do not need a
  // user.
  runVirtual(flow.loadSettings());
  const SignInFlow::PendingClose close = runVirtual(flow.pendingClose());
  // The failure is treated like "no shift found", so the user is still asked to finish the closing
  // and is not let past it.
  EXPECT_FALSE(close.openShift);
  EXPECT_EQ(close.message, QStringLiteral("Cierre de caja pendiente. Debe finalizarlo para acceder."));
  // Starts at the bracket that ends the line's prefix and stops at the first stack frame, as what
  // lies outside varies from run to run.
  const QString line = QStringLiteral("] ❌ Error verificando turnos: \nERROR: base de datos ocupada\nSTACKTRACE:\n"
                                      "LoginDialog::submit › turno abierto del cierre\n#0 ");
  // Polls because the line may reach the log after pendingClose has returned.
  EXPECT_TRUE(waitUntil([&] { return logText().contains(line); })) << logText().toStdString();
}

TEST_F(SignInFlowTest, AFlagLeftWithoutAnOpenClosingIsClearedAndTheSignInGoesOn) {
  openLog();
  GeneralSettingsNotifier& s = settings();
  // The flag is raised but no closure is opened, which is what makes it stale.
  testing_support::runTask(s.setClosingProcessStatus(true));
  testing_support::runTask(s.updateEnableShifts(true));
  // Holds a shift on purpose: with shifts on and 41 ready, zero calls shows that the closure is
  // checked before any shift is looked for.
  Lookup lookup{41};
  SignInFlow flow(ref(), lookup.hook());
  runVirtual(flow.loadSettings());
  ASSERT_TRUE(flow.closingPending());
  const SignInFlow::PendingClose close = runVirtual(flow.pendingClose());
  EXPECT_TRUE(close.staleFlagCleared);
  EXPECT_FALSE(close.openShift);
  EXPECT_EQ(lookup.calls, 0);
  // The same flow changes its answer once the flag is cleared, so closingPending has to be asked
  // again after pendingClose.
  EXPECT_FALSE(flow.closingPending());
  EXPECT_FALSE(s.record()->isClosingInProcess);
  EXPECT_TRUE(waitUntil([&] { return logText().contains(SignInFlow::kStaleFlagCleared); })) << logText().toStdString();
}

// The flag cannot be cleared: the sign-in still goes on (nothing is left to
// finish), the failure is logged, and the flag asks again next time.
TEST_F(SignInFlowTest, AStaleFlagThatCannotBeClearedDoesNotStopTheSignIn) {
  openLog();
  GeneralSettingsNotifier& s = settings();
  testing_support::runTask(s.setClosingProcessStatus(true));
  run([](AppDatabase& d) {
    // The trigger aborts any update that leaves the flag at 0, so it has to come after the flag is
    // raised. Its text, 'disco lleno', is what the log is searched for at the end.
    d.customStatement(
        QStringLiteral("CREATE TEMP TRIGGER keep_flag BEFORE UPDATE ON general_settings_table "
                       "WHEN NEW.is_closing_in_process = 0 BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
  });
  Lookup lookup{41};
  SignInFlow flow(ref(), lookup.hook());
  runVirtual(flow.loadSettings());
  ASSERT_TRUE(flow.closingPending());
  const SignInFlow::PendingClose close = runVirtual(flow.pendingClose());
  // True even though the write failed: it tells the caller that nothing is left to finish, not
  // that the row has changed. The record below still holds the flag.
  EXPECT_TRUE(close.staleFlagCleared);
  EXPECT_FALSE(flow.closingPending());
  EXPECT_TRUE(s.record()->isClosingInProcess);
  EXPECT_TRUE(waitUntil([&] { return logText().contains(QStringLiteral("disco lleno")); })) << logText().toStdString();
}

TEST_F(SignInFlowTest, TheDatabaseLookupFindsTheOpenShiftOfTheOpenClosure) {
  const auto find = [&] { return runVirtual(SignInFlow::findOpenShiftInDatabase(ref())); };
  EXPECT_FALSE(find());  // no closure
  const qint64 closure = run([](AppDatabase& d) { return FiscalClosureRepository(d).openClosure(0); });
  EXPECT_FALSE(find());  // no shift
  // The id is read from the database's own users table, not taken from the accounts added in
  // SetUp.
  const qint64 admin = run([](AppDatabase& d) {
    return d.customSelect(QStringLiteral("SELECT id FROM users WHERE username = 'admin'")).front().at(0).toInteger();
  });
  const qint64 first =
      run([=](AppDatabase& d) { return WorkShiftRepository(d).openShift(closure, std::nullopt, admin, 0); });
  // Comparing the optional with the id also fails when it is empty, so this checks both that a
  // shift is found and which one.
  EXPECT_EQ(find(), first);
  // Closes the shift by SQL alone and leaves the closure open, so the status is the only thing
  // that can change the answer.
  run([=](AppDatabase& d) {
    d.customUpdate(QStringLiteral("UPDATE work_shifts SET status = 'closed' WHERE id = ?"), {first},
                   {QStringLiteral("work_shifts")});
  });
  EXPECT_FALSE(find());  // only a closed shift
  const qint64 second =
      run([=](AppDatabase& d) { return WorkShiftRepository(d).openShift(closure, std::nullopt, admin, 0); });
  // The closed shift and the new one now belong to the same closure, and the open one must be
  // picked.
  EXPECT_EQ(find(), second);
}

// The session over the real database: the check's wait, the bcrypt check in a
// unit on the worker, the users read there too.
TEST_F(SignInFlowTest, SignsInAgainstTheDatabaseThroughTheSession) {
  const QString docs = platform.documentsDir();
  std::vector<ProviderOverride> o;
  // The database is the only override in this container, so the session does not use the accounts
  // from SetUp. The migrations are given the administrator's password that the sign-in below uses.
  o.push_back(appDatabaseProvider.overrideWith([docs](Ref&) {
    return std::make_unique<AppDatabase>(docs, AppDatabaseMigrations::migrationStrategy(kAdminPassword));
  }));
  container = std::make_unique<ProviderContainer>(std::move(o));
  // The users arrive after the container is built, and front() needs at least one.
  ASSERT_TRUE(waitUntil([&] { return !auth().allUsers.empty(); }));
  EXPECT_EQ(auth().allUsers.front().username, QStringLiteral("admin"));

  SignInFlow flow(ref());
  const std::optional<SignInFlow::Refusal> refused =
      runVirtual(flow.signIn(QStringLiteral("admin"), QStringLiteral("000000")));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message, QStringLiteral("Usuario o contraseña inválidos."));
  // The name is accepted with spaces around it and in capitals, and a refused attempt just before
  // does not stop the right password.
  EXPECT_FALSE(runVirtual(flow.signIn(QStringLiteral(" ADMIN "), kAdminPassword)));
  ASSERT_TRUE(auth().currentUser);
  EXPECT_EQ(auth().currentUser->username, QStringLiteral("admin"));
  EXPECT_TRUE(auth().can(QStringLiteral("caja.cerrar")));
}
