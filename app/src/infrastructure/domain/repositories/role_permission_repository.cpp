/*
 * Replaces or reads the grants of one role, each call being one piece of database work awaited by
 * the caller.
 */
#include "infrastructure/domain/repositories/role_permission_repository.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/role_permission_dao.h"
#include "infrastructure/database/tables/access/role_permissions_table.h"

QCoro::Task<void> RolePermissionRepository::assignPermissions(qint64 roleId, std::vector<qint64> permissionIds) {
  auto pending1 = db_->transaction([roleId, permissionIds](AppDatabase& d) {
    RolePermissionDao& dao = d.member<RolePermissionDao>();
    // Old grants go first: a role holding 1 and 2 given {2, 3} ends with 2 and 3. An empty list
    // leaves it with none.
    dao.removeAllPermissionsForRole(roleId);
    for (qint64 id : permissionIds) dao.assignPermission(roleId, id);
  });
  co_await std::move(pending1);
}

QCoro::Task<std::vector<RolePermissionData>> RolePermissionRepository::getPermissionsByRole(qint64 roleId) {
  auto pending2 = db_->run([roleId](AppDatabase& d) { return d.member<RolePermissionDao>().getPermissionsByRole(roleId); });
  auto rows = co_await std::move(pending2);
  co_return rows;
}
