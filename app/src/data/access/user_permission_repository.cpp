/*
 * Replaces a user's own permission rows in a transaction and passes on the effective keys that the
 * DAO computes.
 */
#include "data/access/user_permission_repository.h"

#include "store/engine/app_database.h"
#include "data/access/user_permission_dao.h"

UserPermissionRepository::UserPermissionRepository(AppDatabase& db) : db_(db), dao_(db.member<UserPermissionDao>()) {}

void UserPermissionRepository::assignPermissions(qint64 userId, const std::vector<qint64>& permissionIds) {
  db_.inTransaction([&]() {
    // Removes denials as well as grants, so keys that a denial was holding back return through the
    // user's roles.
    dao_.removeAllPermissionsForUser(userId);
    for (qint64 id : permissionIds) dao_.setUserPermission(userId, id);
  });
}

QStringList UserPermissionRepository::getEffectivePermissions(qint64 userId) {
  return dao_.getEffectivePermissionKeys(userId);
}
