#pragma once
// The grants of the roles. Worker side: call only inside a unit of work.

#include <QtGlobal>
#include <vector>

class AppDatabase;
class RolePermissionDao;
struct RolePermissionData;

class RolePermissionRepository {
public:
  explicit RolePermissionRepository(AppDatabase& db);

  // Replaces the role's grants by these, in one transaction.
  void assignPermissions(qint64 roleId, const std::vector<qint64>& permissionIds);
  std::vector<RolePermissionData> getPermissionsByRole(qint64 roleId);

private:
  AppDatabase& db_;
  RolePermissionDao& dao_;
};
