#pragma once
// Data access of `user_roles`. Worker side: call only inside a unit of work.

#include <QtGlobal>
#include <optional>

class AppDatabase;
struct UserRoleData;

class UserRoleDao {
public:
  explicit UserRoleDao(AppDatabase& db) : db_(db) {}

  // Gives the user the role; a link that exists is left as it is. Returns the
  // row id of the new link (0 when it existed).
  qint64 assignRole(qint64 userId, qint64 roleId);
  int removeAllRolesForUser(qint64 userId);
  // The user's role link; TooManyRowsError when the user has several.
  std::optional<UserRoleData> getRoleByUser(qint64 userId);

private:
  AppDatabase& db_;
};
