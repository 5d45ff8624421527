#pragma once
// Data access of `role_permissions`. Worker side: call only inside a unit of work.

#include <QtGlobal>
#include <vector>

class AppDatabase;
struct RolePermissionData;

class RolePermissionDao {
public:
  explicit RolePermissionDao(AppDatabase& db) : db_(db) {}

  // Deletes every grant of the role.
  void removeAllPermissionsForRole(qint64 roleId);
  // Grants the permission to the role; a grant that exists is left as it is.
  // Returns the row id of the new link (0 when it existed).
  qint64 assignPermission(qint64 roleId, qint64 permissionId);
  std::vector<RolePermissionData> getPermissionsByRole(qint64 roleId);

private:
  AppDatabase& db_;
};
