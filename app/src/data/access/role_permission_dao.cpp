/*
 * Turns grant changes into single-table statements on `role_permissions`; replacing a role's
 * grants takes a delete and then inserts, which the caller groups.
 */
#include "data/access/role_permission_dao.h"

#include "store/engine/database_records.h"
#include "store/access/role_permissions_table.h"

void RolePermissionDao::removeAllPermissionsForRole(qint64 roleId) {
  db_.deleteWhere<RolePermissionsTable>(Where::eq(RolePermissionsTable::roleId(), roleId));
}

qint64 RolePermissionDao::assignPermission(qint64 roleId, qint64 permissionId) {
  // Or-ignore lets a list repeat a permission: the second insert is skipped.
  return db_.insert(RolePermissionsCompanion::insert(roleId, permissionId), InsertMode::InsertOrIgnore);
}

std::vector<RolePermissionData> RolePermissionDao::getPermissionsByRole(qint64 roleId) {
  return db_.selectFrom<RolePermissionData>().where(Where::eq(RolePermissionsTable::roleId(), roleId)).get();
}
