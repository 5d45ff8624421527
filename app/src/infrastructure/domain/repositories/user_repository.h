#pragma once
// UI-side access to the users. The writes that store a password hash it with
// bcrypt on the database worker; a plain password is never stored or logged.
// A user save and its role link are one transaction.

#include "domain/models/user_model.h"
#include "domain/models/user_with_role_model.h"

#include <QCoro/QCoroTask>
#include <optional>
#include <stdexcept>
#include <vector>

class AppDatabase;

// A user write the repository refuses; what() is the Spanish text for the user.
class UserWriteError : public std::runtime_error {
 public:
  explicit UserWriteError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

namespace user_messages {
inline const char* const kNameTaken = "Ya existe un usuario con ese nombre.";
inline const char* const kAdminRename = "El usuario \"admin\" no se puede renombrar.";
}  // namespace user_messages

class UserRepository {
 public:
  explicit UserRepository(AppDatabase& db) : db_(&db) {}

  QCoro::Task<std::vector<UserWithRoleModel>> getAllUsers();
  QCoro::Task<std::optional<UserModel>> getUserById(qint64 id);
  // Trimmed and lower-cased, then an exact match.
  QCoro::Task<std::optional<UserModel>> getUserByUsername(QString username);
  QCoro::Task<int> deleteUser(qint64 id);

  // Inserts the user (name trimmed and lower-cased, `password` plain and hashed
  // as typed) and, when given, links the role, in one transaction. Refuses a
  // name another user has (UserWriteError).
  QCoro::Task<qint64> createUser(UserModel user, std::optional<qint64> roleId = std::nullopt);
  // Writes name, active flag and, only when `passwordChanged`, the hash of
  // `user.password`; created_at is kept. With a role, replaces the user's role
  // links, all in one transaction. "admin" cannot be renamed; a name another
  // user has is refused. False when no row has the id.
  QCoro::Task<bool> updateUser(UserModel user, bool passwordChanged, std::optional<qint64> roleId = std::nullopt);
  // Sets the password of the user named exactly "admin" (nothing when there is none).
  QCoro::Task<void> updateAdminPassword(QString password);

 private:
  AppDatabase* db_;
};
