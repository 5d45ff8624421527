#pragma once
// The users. Worker side: call only inside a unit of work. The writes that
// store a password hash it with bcrypt there; a plain password is never stored
// or logged. A user save and its role link are one transaction, opened after
// the hash: run them with `run`, as `transaction` would hold the write lock
// through bcrypt.

#include "domain/access/user_model.h"
#include "domain/access/user_with_role_model.h"

#include <optional>
#include <stdexcept>
#include <vector>

class AppDatabase;
class UserDao;

// A user write the repository refuses; what() is the Spanish text for the user.
class UserWriteError : public std::runtime_error {
public:
  explicit UserWriteError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

namespace user_messages {
inline const char* const kNameTaken = "Ya existe un usuario con ese nombre.";
inline const char* const kAdminRename = "El usuario \"admin\" no se puede renombrar.";
inline const char* const kAdminDeactivate = "El usuario \"admin\" no se puede desactivar.";
}  // namespace user_messages

class UserRepository {
public:
  explicit UserRepository(AppDatabase& db);

  std::vector<UserWithRoleModel> getAllUsers();
  std::optional<UserModel> getUserById(qint64 id);
  // Trimmed and lower-cased, then an exact match.
  std::optional<UserModel> getUserByUsername(const QString& username);
  int deleteUser(qint64 id);

  // Inserts the user (name trimmed and lower-cased, `password` plain and hashed
  // as typed) and, when given, links the role, in one transaction. Refuses a
  // name another user has (UserWriteError).
  qint64 createUser(const UserModel& user, std::optional<qint64> roleId = std::nullopt);
  // Writes name, active flag and, only when `passwordChanged`, the hash of
  // `user.password`; created_at is kept. With a role, replaces the user's role
  // links, all in one transaction. "admin" cannot be renamed or deactivated; a name another
  // user has is refused. False when no row has the id.
  bool updateUser(const UserModel& user, bool passwordChanged, std::optional<qint64> roleId = std::nullopt);
  // Sets the password of the user named exactly "admin" (nothing when there is none).
  void updateAdminPassword(const QString& password);

private:
  AppDatabase& db_;
  UserDao& dao_;
};
