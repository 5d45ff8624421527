#pragma once
// Data access of `users`. Worker side: call only inside a unit of work.

#include <QString>
#include <optional>
#include <vector>

class AppDatabase;
class UserModel;
class UserWithRoleModel;
struct UserData;
struct UsersCompanion;

class UserDao {
public:
  explicit UserDao(AppDatabase& db) : db_(db) {}

  // Inserts the user and returns its id.
  qint64 insertUser(const UsersCompanion& user);
  std::optional<UserData> getUserById(qint64 id);
  // The user whose name equals `username` exactly, or none; TooManyRowsError
  // when several rows match (the schema does not make names unique).
  std::optional<UserData> getUserByUsername(const QString& username);
  // The first user (database order) whose lower-cased name equals the lower-cased argument.
  std::optional<UserModel> findByUsernameInsensitive(const QString& username);
  std::vector<UserModel> getAllUsersAsModel();
  // One entry per user-role link (a user with two roles twice; without a role once, no name).
  std::vector<UserWithRoleModel> getAllUsersWithRole();
  // Replaces the row with the record's id; true when a row changed.
  bool updateUser(const UsersCompanion& user);
  int deleteUser(qint64 id);
  // Sets the hash of the rows named exactly "admin"; returns the rows changed.
  int updateAdminPassword(const QString& passwordHash);
  // True when a user other than `exceptId` has this name, compared trimmed and case-insensitively.
  bool nameTakenByOther(const QString& username, std::optional<qint64> exceptId);

private:
  AppDatabase& db_;
};
