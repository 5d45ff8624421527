#pragma once
// The sign-in check. Every attempt first waits 200 to 599 ms (drawn anew each
// time, through the injectable time source); an unknown name costs the same
// single bcrypt check as a known one. Refusals are results; an unreadable
// stored hash or a database failure is an error.

#include "domain/models/user_model.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <vector>

class AppDatabase;
class TimeSource;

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
  // Gives the extra wait in whole milliseconds, 0 to 399.
  using ExtraWait = std::function<int()>;

  explicit AuthRepository(AppDatabase& db);
  AuthRepository(AppDatabase& db, TimeSource& time, ExtraWait extraWait = {});

  QCoro::Task<AuthResult> login(QString username, QString password);
  // Every user, active or not.
  QCoro::Task<std::vector<UserModel>> getAllUsers();

  // True for a well-formed bcrypt text ("$2a$10$" and 53 characters of its alphabet).
  static bool isBcryptHash(const QString& hash);
  // What a password is checked against when no user has the name: a fixed
  // hash with the cost of a stored one, so both paths run exactly one bcrypt check.
  static const QString& unknownUserHash();

 private:
  AppDatabase* db_;
  TimeSource* time_;
  ExtraWait extraWait_;
};
