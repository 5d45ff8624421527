/*
 * Replaces a user's own permission rows or reads the permission keys in effect for that user, the
 * latter worked out by the DAO.
 */
#include "infrastructure/domain/repositories/user_permission_repository.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/user_permission_dao.h"

QCoro::Task<void> UserPermissionRepository::assignPermissions(qint64 userId, std::vector<qint64> permissionIds) {
  auto pending1 = db_->transaction([userId, permissionIds](AppDatabase& d) {
    UserPermissionDao& dao = d.member<UserPermissionDao>();
    // Clearing before inserting makes the given list the complete result; with an empty list the
    // user keeps no rows of their own.
    dao.removeAllPermissionsForUser(userId);
    for (qint64 id : permissionIds) dao.setUserPermission(userId, id);
  });
  co_await std::move(pending1);
}

QCoro::Task<QStringList> UserPermissionRepository::getEffectivePermissions(qint64 userId) {
  auto pending2 = db_->run([userId](AppDatabase& d) { return d.member<UserPermissionDao>().getEffectivePermissionKeys(userId); });
  QStringList keys = co_await std::move(pending2);
  co_return keys;
}
