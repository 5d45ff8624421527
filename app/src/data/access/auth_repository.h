#pragma once
// The sign-in check and the list of users. Worker side: call only inside a
// unit of work, where the bcrypt check runs. An unknown name costs the same
// single bcrypt check as a known one. Refusals are results; an unreadable
// stored hash or a database failure is an error. The wait every attempt makes
// first belongs to the caller (SignInCheck), which must not hold the worker.

#include "domain/access/user_model.h"

#include <optional>
#include <vector>

class AppDatabase;
class UserDao;

struct AuthResult {
  bool success = false;
  std::optional<UserModel> user;  // on success only
  QString error;                  // on failure only

  static AuthResult ok(UserModel user) { return AuthResult{true, std::move(user), QString()}; }
  static AuthResult failure(QString error) { return AuthResult{false, std::nullopt, std::move(error)}; }
};

namespace auth_messages {
inline const char* const kInvalid = "Usuario o contraseña inválidos.";
inline const char* const kInactive = "Este usuario está inactivo. Contacte al administrador.";
}  // namespace auth_messages

class AuthRepository {
public:
  explicit AuthRepository(AppDatabase& db);

  // The name trimmed and in any letter case, the password as typed.
  AuthResult login(const QString& username, const QString& password);
  // Every user, active or not.
  std::vector<UserModel> getAllUsers();

  // True for a well-formed bcrypt text ("$2a$10$" and 53 characters of its alphabet).
  static bool isBcryptHash(const QString& hash);
  // What a password is checked against when no user has the name: a fixed
  // hash with the cost of a stored one, so both paths run exactly one bcrypt check.
  static const QString& unknownUserHash();

private:
  UserDao& users_;
};
