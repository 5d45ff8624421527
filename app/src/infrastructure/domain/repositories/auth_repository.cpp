#include "infrastructure/domain/repositories/auth_repository.h"

#include "core/security/password_hasher.h"
#include "core/time/time_source.h"
#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/user_dao.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <stdexcept>

namespace {

int randomExtraWait() { return int(QRandomGenerator::system()->bounded(400)); }

AuthResult checkSignIn(AppDatabase& d, const QString& name, const QString& password) {
  const std::optional<UserModel> user = d.member<UserDao>().findByUsernameInsensitive(name);
  if (!user) {
    // One bcrypt check, as for a known name: hashing a fresh dummy here too
    // would make unknown names measurably slower.
    (void)PasswordHasher::verify(password, AuthRepository::unknownUserHash());
    return AuthResult::failure(QString::fromUtf8(auth_messages::kInvalid));
  }
  if (!user->isActive) return AuthResult::failure(QString::fromUtf8(auth_messages::kInactive));
  // Never a refusal: a damaged hash would lock the user out without saying why. The hash is not named.
  if (!AuthRepository::isBcryptHash(user->password))
    throw std::runtime_error("La contraseña almacenada del usuario no es un hash bcrypt válido.");
  if (PasswordHasher::verify(password, user->password)) return AuthResult::ok(*user);
  return AuthResult::failure(QString::fromUtf8(auth_messages::kInvalid));
}
}  // namespace

AuthRepository::AuthRepository(AppDatabase& db) : AuthRepository(db, TimeSource::current()) {}

AuthRepository::AuthRepository(AppDatabase& db, TimeSource& time, ExtraWait extraWait)
    : db_(&db), time_(&time), extraWait_(extraWait ? std::move(extraWait) : ExtraWait(randomExtraWait)) {}

const QString& AuthRepository::unknownUserHash() {
  // bcrypt ("$2a", cost 10) of a text no account uses, made once when the
  // program was written; its outcome is always discarded.
  static const QString hash = QStringLiteral("$2a$10$GfCtVFW2YcbhhwyOKZE9IeH4z3JqHEpVaGS1/bqDmYID10zXAUQjG");
  return hash;
}

bool AuthRepository::isBcryptHash(const QString& hash) {
  static const QRegularExpression re(QStringLiteral("^\\$2[aby]\\$\\d\\d\\$[./A-Za-z0-9]{53}$"));
  return re.match(hash).hasMatch();
}

QCoro::Task<AuthResult> AuthRepository::login(QString username, QString password) {
  const int extra = std::clamp(extraWait_(), 0, 399);
  co_await time_->sleep(200 + extra);
  const QString name = username.trimmed().toLower();
  auto pending1 = db_->run([name, password](AppDatabase& d) { return checkSignIn(d, name, password); });
  AuthResult result = co_await std::move(pending1);
  co_return result;
}

QCoro::Task<std::vector<UserModel>> AuthRepository::getAllUsers() {
  auto pending2 = db_->run([](AppDatabase& d) { return d.member<UserDao>().getAllUsersAsModel(); });
  auto users = co_await std::move(pending2);
  co_return users;
}
