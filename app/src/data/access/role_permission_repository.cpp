/*
 * Replaces and reads a role's grants through the shared RolePermissionDao, adding the transaction
 * that the DAO lacks.
 */
#include "data/access/role_permission_repository.h"

#include "store/engine/app_database.h"
#include "data/access/role_permission_dao.h"
#include "store/access/role_permissions_table.h"

RolePermissionRepository::RolePermissionRepository(AppDatabase& db) : db_(db), dao_(db.member<RolePermissionDao>()) {}

void RolePermissionRepository::assignPermissions(qint64 roleId, const std::vector<qint64>& permissionIds) {
  db_.inTransaction([&]() {
    // The delete must come first, or it would take the new grants too; an empty list leaves the
    // role with none.
    dao_.removeAllPermissionsForRole(roleId);
    for (qint64 id : permissionIds) dao_.assignPermission(roleId, id);
  });
}

std::vector<RolePermissionData> RolePermissionRepository::getPermissionsByRole(qint64 roleId) {
  return dao_.getPermissionsByRole(roleId);
}
