// The sign-in check: the wait, the order of the checks, the password as typed.

#include "settings_data_fixture.h"

#include "base/security/password_hasher.h"
#include "base/time/virtual_time_source.h"
#include "data/access/auth_repository.h"
#include "data/access/user_repository.h"
#include "state/access/sign_in_check.h"

using settings_data::DataTest;
using settings_data::kAdminPassword;

namespace {

// The checks made in a test share this fixture's virtual clock, so a wait ends when the test
// advances it and costs no real time.
class SignInTest : public DataTest {
protected:
  // Starts the check, lets the virtual clock run the wait, then finishes it.
  AuthResult login(const QString& name, const QString& password, int extra = 0) {
    // The callable supplies the variable part of the wait, in milliseconds on top of the fixed
    // 200.
    SignInCheck auth(*db, time, [extra] { return extra; });
    auto task = auth.login(name, password);
    // 599 is the longest wait, 200 + 399, so one step covers an extra of 0 to 399. It has to come
    // after login() has set its timer and before the await, because nothing moves the clock during
    // the await.
    time.advance(599);
    return await(std::move(task));
  }
  void addUser(const QString& name, const QString& password, bool active) {
    UserModel u;
    u.username = name;
    u.password = password;
    u.isActive = active;
    on<UserRepository>([u](UserRepository& r) { return r.createUser(u); });
  }
  VirtualTimeSource time;
};

TEST_F(SignInTest, WaitsBetween200And599MsBeforeAnything) {
  // The two ends of the range. With 0 the steps add up to 199 + 0 + 1 = 200 ms, with 399 to 199 +
  // 399 + 1 = 599 ms; in both cases the timer is still pending one millisecond before the end.
  for (int extra : {0, 399}) {
    SignInCheck auth(*db, time, [extra] { return extra; });
    auto task = auth.login("admin", kAdminPassword);
    time.advance(199);
    EXPECT_EQ(time.pendingTimers(), 1) << extra;
    time.advance(extra);
    EXPECT_EQ(time.pendingTimers(), 1) << extra;
    time.advance(1);
    EXPECT_EQ(time.pendingTimers(), 0) << extra;
    EXPECT_TRUE(await(std::move(task)).success);
  }
}

TEST_F(SignInTest, Outcomes) {
  addUser("inactivo", "clave1", false);
  // The name is matched trimmed and without regard to case, but one trailing space spoils the
  // password. An unknown name and a wrong password share a message, and an inactive user gets the
  // inactive message even with a wrong password.
  struct Case {
    const char* name;
    QString password;
    bool success;
    const char* error;
  } cases[] = {
      {"  ADMIN ", kAdminPassword, true, ""},
      {"admin", kAdminPassword + " ", false, "Usuario o contraseña inválidos."},
      {"admin", "000000", false, "Usuario o contraseña inválidos."},
      {"nadie", kAdminPassword, false, "Usuario o contraseña inválidos."},
      {"inactivo", "clave1", false, "Este usuario está inactivo. Contacte al administrador."},
      {"inactivo", "mala", false, "Este usuario está inactivo. Contacte al administrador."},
  };
  for (const Case& c : cases) {
    const AuthResult r = login(QString::fromUtf8(c.name), c.password);
    EXPECT_EQ(r.success, c.success) << c.name;
    EXPECT_EQ(r.error.toStdString(), c.error) << c.name;
    EXPECT_EQ(r.user.has_value(), c.success) << c.name;
  }
}

// A name can only be guessed by timing when the paths differ in bcrypt work:
// a known name and an unknown one each cost exactly one check, every time.
TEST_F(SignInTest, EveryAttemptRunsExactlyOneBcryptCheck) {
  addUser("cajera", "clave1", true);
  const struct {
    const char* name;
    QString password;
  } attempts[] = {
      {"nadie", kAdminPassword}, {"admin", "000000"},       {"admin", kAdminPassword}, {"otro", "x"},
      {"cajera", "clave1"},      {"nadie", kAdminPassword},
  };
  for (const auto& a : attempts) {
    // The counter is a running total, so the difference is what this attempt cost. "nadie" comes
    // first and again last, so a one-time hash or a remembered answer would show up as a count
    // other than 1.
    const quint64 before = PasswordHasher::computations();
    login(QString::fromUtf8(a.name), a.password);
    EXPECT_EQ(PasswordHasher::computations() - before, 1u) << a.name;
  }
}

TEST_F(SignInTest, TheUnknownNameHashCostsWhatAStoredOneCosts) {
  const QString& dummy = AuthRepository::unknownUserHash();
  EXPECT_TRUE(AuthRepository::isBcryptHash(dummy));
  // The first seven characters of a bcrypt hash hold its version and cost, as in "$2a$10$". A
  // different cost would make unknown names take a different time.
  EXPECT_EQ(dummy.left(7), PasswordHasher::hash(QStringLiteral("x")).left(7));
}

TEST_F(SignInTest, InactiveIsCheckedBeforeTheStoredHash) {
  // This hash cannot be verified. If it were looked at before the active flag, the login would
  // raise an error instead of returning the inactive message.
  exec("INSERT INTO users (username, password_hash, is_active) VALUES ('roto', 'no-es-bcrypt', 0)");
  EXPECT_EQ(login("roto", "x").error, "Este usuario está inactivo. Contacte al administrador.");
}

TEST_F(SignInTest, AnUnreadableStoredHashIsAnErrorNotARefusal) {
  exec("INSERT INTO users (username, password_hash, is_active) VALUES ('roto', 'no-es-bcrypt', 1)");
  try {
    login("roto", "x");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).find("no-es-bcrypt"), std::string::npos);  // the hash is never shown
  }
}

TEST_F(SignInTest, NamesDifferingInCaseFindTheFirstInDatabaseOrder) {
  // Only restored data can hold such names.
  exec(QStringLiteral("INSERT INTO users (id, username, password_hash) VALUES (50, 'Luis', '%1'), (51, 'LUIS', '%2')")
           .arg(PasswordHasher::hash("uno"), PasswordHasher::hash("dos")));
  // Both names match "luis", and id 50 is chosen. "dos" belongs to id 51, so it is refused below:
  // the second match is not tried.
  const AuthResult r = login("luis", "uno");
  ASSERT_TRUE(r.success);
  EXPECT_EQ(r.user->id, 50);
  EXPECT_FALSE(login("luis", "dos").success);
}

}  // namespace
