#include "data/access/auth_repository.h"

#include "base/security/password_hasher.h"
#include "store/engine/app_database.h"
#include "data/access/user_dao.h"

#include <QRegularExpression>
#include <stdexcept>

AuthRepository::AuthRepository(AppDatabase& db) : users_(db.member<UserDao>()) {}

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

AuthResult AuthRepository::login(const QString& username, const QString& password) {
  const std::optional<UserModel> user = users_.findByUsernameInsensitive(username.trimmed().toLower());
  if (!user) {
    // One bcrypt check, as for a known name: hashing a fresh dummy here too
    // would make unknown names measurably slower.
    (void)PasswordHasher::verify(password, unknownUserHash());
    return AuthResult::failure(QString::fromUtf8(auth_messages::kInvalid));
  }
  if (!user->isActive) return AuthResult::failure(QString::fromUtf8(auth_messages::kInactive));
  // Never a refusal: a damaged hash would lock the user out without saying why. The hash is not named.
  if (!isBcryptHash(user->password))
    throw std::runtime_error("La contraseña almacenada del usuario no es un hash bcrypt válido.");
  if (PasswordHasher::verify(password, user->password)) return AuthResult::ok(*user);
  return AuthResult::failure(QString::fromUtf8(auth_messages::kInvalid));
}

std::vector<UserModel> AuthRepository::getAllUsers() { return users_.getAllUsersAsModel(); }
