#pragma once
// The role links of the users. Worker side: call only inside a unit of work.

#include <QtGlobal>
#include <optional>

class AppDatabase;
class UserRoleDao;

class UserRoleRepository {
public:
  explicit UserRoleRepository(AppDatabase& db);

  void assignRole(qint64 userId, qint64 roleId);
  void removeAllRolesForUser(qint64 userId);
  // The user's role, none without one; fails when the user has several.
  std::optional<qint64> getRoleIdByUser(qint64 userId);

private:
  UserRoleDao& dao_;
};
