#pragma once
// UI-side access to the grants of the roles.

#include <QCoro/QCoroTask>
#include <QtGlobal>
#include <vector>

class AppDatabase;
struct RolePermissionData;

class RolePermissionRepository {
 public:
  explicit RolePermissionRepository(AppDatabase& db) : db_(&db) {}

  // Replaces the role's grants by these, in one transaction.
  QCoro::Task<void> assignPermissions(qint64 roleId, std::vector<qint64> permissionIds);
  QCoro::Task<std::vector<RolePermissionData>> getPermissionsByRole(qint64 roleId);

 private:
  AppDatabase* db_;
};
