/*
 * Lists and inserts permissions; the list is read without a sort, so callers should not rely on
 * its order.
 */
#include "infrastructure/database/daos/permission_dao.h"

#include "infrastructure/database/database_records.h"
#include "infrastructure/database/tables/access/permissions_table.h"

std::vector<PermissionData> PermissionDao::getAllPermissions() { return db_.selectFrom<PermissionData>().get(); }

qint64 PermissionDao::insertPermission(const PermissionsCompanion& permission) { return db_.insert(permission); }
