/*
 * Passes reads and inserts of permissions straight to the database, adding no order or checks.
 */
#include "data/access/permission_dao.h"

#include "store/engine/database_records.h"
#include "store/access/permissions_table.h"

std::vector<PermissionData> PermissionDao::getAllPermissions() { return db_.selectFrom<PermissionData>().get(); }

qint64 PermissionDao::insertPermission(const PermissionsCompanion& permission) { return db_.insert(permission); }
