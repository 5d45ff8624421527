// The permission test, the sign-in session, support sessions and the
// temporary administrator session.

#include "signin_fixture.h"

#include "ui/shell/admin_session_banner.h"

using namespace signin_test;

namespace {

const QStringList kNoRoleGrants = {"reportes.ver", "configuracion.ver", "roles.crear",
                                   "roles.editar", "roles.eliminar",    "roles.gestionar"};

// Builds a state by hand, without the notifier. The id is 7 for each name, so where can() treats
// "admin" differently it is the user name that decides, not the id.
AuthState signedIn(QString name, QStringList keys = {}) {
  AuthState s;
  s.currentUser = user(7, std::move(name));
  s.permissions = std::move(keys);
  return s;
}

}  // namespace

TEST(AuthStateCan, FollowsTheRuleTable) {
  AuthState support = signedIn(QStringLiteral("cajero"));
  // The end is set to this very moment, so it is reached by the time can() runs. The session still
  // passes: can() goes by the value being present, and ending the session is left to the timer.
  support.supportSessionUntil = QDateTime::currentDateTimeUtc();
  struct Case {
    const char* what;
    AuthState state;
    QString key;
    bool expected;
  } cases[] = {
      {"no user", AuthState{}, QStringLiteral("ventas.crear"), false},
      {"no user, keys held",
       [] {
         // Keys without a user: they must count for nothing until somebody is signed in.
         AuthState s;
         s.permissions = {QStringLiteral("ventas.crear")};
         return s;
       }(),
       QStringLiteral("ventas.crear"), false},
      {"admin", signedIn(QStringLiteral("admin")), QStringLiteral("caja.cerrar"), true},
      {"ADMIN", signedIn(QStringLiteral("ADMIN")), QStringLiteral("caja.cerrar"), true},
      {"Admin", signedIn(QStringLiteral("Admin")), QStringLiteral("anything.at.all"), true},
      {"support session", support, QStringLiteral("caja.cerrar"), true},
      {"granted", signedIn(QStringLiteral("cajero"), {QStringLiteral("ventas.crear")}), QStringLiteral("ventas.crear"),
       true},
      {"missing", signedIn(QStringLiteral("cajero"), {QStringLiteral("ventas.crear")}), QStringLiteral("caja.cerrar"),
       false},
      {"case-sensitive", signedIn(QStringLiteral("cajero"), {QStringLiteral("ventas.crear")}),
       QStringLiteral("Ventas.Crear"), false},
      {"administrator is not admin", signedIn(QStringLiteral("administrador")), QStringLiteral("caja.cerrar"), false},
  };
  // The user name is compared whole but without case, so "ADMIN" passes and "administrador" does
  // not. Keys are compared with case: a holder of "ventas.crear" is refused "Ventas.Crear".
  for (const Case& c : cases) EXPECT_EQ(c.state.can(c.key), c.expected) << c.what;

  // The six keys no role grants: only admin and support pass them.
  const AuthState cashier =
      signedIn(QStringLiteral("cajero"), {QStringLiteral("ventas.crear"), QStringLiteral("caja.cerrar")});
  for (const QString& key : kNoRoleGrants) {
    EXPECT_FALSE(cashier.can(key)) << qPrintable(key);
    EXPECT_TRUE(signedIn(QStringLiteral("admin")).can(key)) << qPrintable(key);
    EXPECT_TRUE(support.can(key)) << qPrintable(key);
  }
}

class AuthNotifierTest : public ShellTest {
protected:
  // The third user is inactive (the false), while the cashier holds a single key, which the tests
  // expect back after each of his sign-ins.
  void SetUp() override {
    backend.add(user(1, QStringLiteral("admin")), kAdminPassword);
    backend.add(user(2, QStringLiteral("cajero")), QStringLiteral("cajero1"), {QStringLiteral("ventas.crear")});
    backend.add(user(3, QStringLiteral("viejo"), false), QStringLiteral("viejo12"));
  }
  AuthNotifier& auth() { return ref().read(authProvider); }
};

TEST_F(AuthNotifierTest, SignsInLoadsKeysAndReportsRefusals) {
  AuthNotifier& a = auth();
  // The user list loads asynchronously. Waiting for it here makes the later count of 3 prove that
  // a refused sign-in keeps the list, not that it arrived late.
  ASSERT_TRUE(waitUntil([&] { return a.state().allUsers.size() == 3; }));

  testing_support::runTask(a.login(QStringLiteral("cajero"), QStringLiteral("mala")));
  EXPECT_FALSE(a.state().currentUser);
  // A refusal must also clear the loading flag, or the state would look busy for good.
  EXPECT_FALSE(a.state().isLoading);
  EXPECT_EQ(a.state().error, QStringLiteral("Usuario o contraseña inválidos."));
  EXPECT_EQ(a.state().allUsers.size(), 3u);

  testing_support::runTask(a.login(QStringLiteral("cajero"), QStringLiteral("cajero1")));
  ASSERT_TRUE(a.state().currentUser);
  EXPECT_EQ(a.state().currentUser->username, QStringLiteral("cajero"));
  // A successful sign-in removes the error the refused one left.
  EXPECT_FALSE(a.state().error);
  EXPECT_EQ(a.state().permissions, QStringList{QStringLiteral("ventas.crear")});
  EXPECT_TRUE(a.state().can(QStringLiteral("ventas.crear")));

  a.logout();
  EXPECT_FALSE(a.state().currentUser);
  // The keys go with the user, so the next one can't inherit them.
  EXPECT_TRUE(a.state().permissions.isEmpty());
}

TEST_F(AuthNotifierTest, SupportSessionPicksTheActiveAdminAndEndsWithItsTimer) {
  openLog();
  // The cashier stands first in the list, so getting "admin" shows that the choice goes by name
  // and not by position.
  backend.users = {user(2, QStringLiteral("cajero")), user(1, QStringLiteral("admin"))};
  AuthNotifier& a = auth();
  EXPECT_TRUE(testing_support::runTask(a.startSupportSession(90 * 60'000)));
  ASSERT_TRUE(a.state().currentUser);
  EXPECT_EQ(a.state().currentUser->username, QStringLiteral("admin"));
  EXPECT_TRUE(a.state().supportSessionUntil);
  EXPECT_TRUE(logText().contains(QStringLiteral("🔑 [Soporte] Sesión de soporte iniciada (90 min) como admin.")));

  // Moves the test clock by the full 90 minutes (5,400,000 ms), which fires the session's timer
  // without a real wait.
  time.advance(90 * 60'000);
  EXPECT_FALSE(a.state().currentUser);
  const QString log = logText();
  const auto expired = log.indexOf(AuthNotifier::kSupportExpired);
  ASSERT_GE(expired, 0);
  // The expiry is logged before the general end of the session. If the second line were missing,
  // indexOf would give -1 and fail this check as well.
  EXPECT_GT(log.indexOf(AuthNotifier::kSupportEnded), expired);

  // An inactive admin: the first active user. No active user: refused, nothing changes.
  backend.users = {user(1, QStringLiteral("admin"), false), user(2, QStringLiteral("cajero"))};
  EXPECT_TRUE(testing_support::runTask(a.startSupportSession(30'000)));
  EXPECT_EQ(a.state().currentUser->username, QStringLiteral("cajero"));
  // The log shows whole minutes, rounded down: 30,000 ms is half a minute and reads "0 min".
  EXPECT_TRUE(logText().contains(QStringLiteral("(0 min) como cajero.")));
  a.logout();
  backend.users = {user(1, QStringLiteral("admin"), false)};
  // Nobody was signed in after the logout, so the empty user below shows that the refused start
  // set nothing.
  EXPECT_FALSE(testing_support::runTask(a.startSupportSession(30'000)));
  EXPECT_FALSE(a.state().currentUser);
}

TEST_F(AuthNotifierTest, TemporaryAdminSessionReturnsToTheCashierAfter180Seconds) {
  openLog();
  AuthNotifier& a = auth();
  testing_support::runTask(a.login(QStringLiteral("cajero"), QStringLiteral("cajero1")));
  ASSERT_TRUE(testing_support::runTask(a.startAdminSession()));
  EXPECT_EQ(a.state().currentUser->username, QStringLiteral("admin"));
  EXPECT_EQ(a.state().adminSessionReturnUser->username, QStringLiteral("cajero"));
  // The cashier's keys are put away during the session; the next check passes because the user is
  // now named admin, not through a key.
  EXPECT_TRUE(a.state().permissions.isEmpty());
  EXPECT_TRUE(a.state().can(QStringLiteral("reportes.ver")));

  // The banner is built after the session began, so it must read the running state and not wait
  // for a change.
  AdminSessionBanner banner(ref());
  EXPECT_FALSE(banner.isHidden());
  EXPECT_EQ(banner.text(), QStringLiteral("Sesión de administrador temporal · 3:00 · vuelve a cajero"));
  EXPECT_FALSE(banner.warning());
  // 180 s less 115 s leaves 65 s, shown as 1:05.
  time.advance(115'000);
  EXPECT_EQ(banner.text(), QStringLiteral("Sesión de administrador temporal · 1:05 · vuelve a cajero"));
  time.advance(34'000);  // 31 s left
  EXPECT_FALSE(banner.warning());
  // The warning includes its limit: 31 s left is still calm, 30 s is not.
  time.advance(1'000);  // 30 s left
  EXPECT_TRUE(banner.warning());
  EXPECT_TRUE(banner.text().contains(QStringLiteral("0:30")));

  // 115 + 34 + 1 + 30 makes the full 180 s, so the timer fires here. The cashier comes back with
  // his keys and without signing in again.
  time.advance(30'000);
  ASSERT_TRUE(a.state().currentUser);
  EXPECT_EQ(a.state().currentUser->username, QStringLiteral("cajero"));
  EXPECT_EQ(a.state().permissions, QStringList{QStringLiteral("ventas.crear")});
  EXPECT_FALSE(a.state().adminSessionUntil);
  EXPECT_FALSE(a.state().adminSessionReturnUser);
  EXPECT_TRUE(banner.isHidden());
  const QString log = logText();
  const auto expired = log.indexOf(QStringLiteral("🛡️ [Admin temporal] Sesión vencida, vuelve a cajero."));
  ASSERT_GE(expired, 0);
  // Expiry first, then the end, as in a support session; both lines must name the user being
  // returned to.
  EXPECT_GT(log.indexOf(QStringLiteral("🛡️ [Admin temporal] Sesión terminada, vuelve a cajero.")), expired);
}

TEST_F(AuthNotifierTest, AdminSessionIsRefusedWhereItMeansNothing) {
  AuthNotifier& a = auth();
  EXPECT_FALSE(testing_support::runTask(a.startAdminSession()));  // nobody signed in
  testing_support::runTask(a.login(QStringLiteral("ADMIN"), kAdminPassword));
  EXPECT_FALSE(testing_support::runTask(a.startAdminSession()));  // the admin himself
  // Each case signs out first, so every refusal is tested from its own starting state.
  a.logout();
  testing_support::runTask(a.startSupportSession(60'000));
  EXPECT_FALSE(testing_support::runTask(a.startAdminSession()));  // support session
  a.logout();
  // SetUp added the admin first, so begin() is his entry. Without him there is no account to
  // switch to, and the refusal must leave the cashier signed in.
  backend.users.erase(backend.users.begin());  // no user named admin
  testing_support::runTask(a.login(QStringLiteral("cajero"), QStringLiteral("cajero1")));
  EXPECT_FALSE(testing_support::runTask(a.startAdminSession()));
  EXPECT_EQ(a.state().currentUser->username, QStringLiteral("cajero"));
}

TEST(AdminSessionBannerText, FormatsAndColoursTheRemainingTime) {
  EXPECT_EQ(AdminSessionBanner::formatRemaining(180), QStringLiteral("3:00"));
  // 65 s is one minute and 5 s; the seconds are padded to two digits.
  EXPECT_EQ(AdminSessionBanner::formatRemaining(65), QStringLiteral("1:05"));
  EXPECT_EQ(AdminSessionBanner::formatRemaining(0), QStringLiteral("0:00"));
  // A fixed moment: the remaining time depends only on the two arguments, not on the real clock.
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
  // The result is held between 0 and 9999: an end 5 s ago gives 0 instead of -5, and 20,000 s
  // ahead gives 9999.
  EXPECT_EQ(AdminSessionBanner::remainingSeconds(now.addSecs(-5), now), 0);
  EXPECT_EQ(AdminSessionBanner::remainingSeconds(now.addSecs(20'000), now), 9999);
  EXPECT_FALSE(AdminSessionBanner::isWarning(31));
  EXPECT_TRUE(AdminSessionBanner::isWarning(30));
}
