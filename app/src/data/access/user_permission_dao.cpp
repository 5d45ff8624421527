/*
 * Stores a user's own permission rows and works out the keys that finally apply. Role grants are
 * collected first and the user's own rows are applied over them, so an own row overrides the roles
 * in either direction.
 */
#include "data/access/user_permission_dao.h"

#include "store/engine/database_records.h"
#include "store/access/user_permissions_table.h"

#include <QSet>

qint64 UserPermissionDao::setUserPermission(qint64 userId, qint64 permissionId) {
  return db_.insertOnConflictUpdate(UserPermissionsCompanion::insert(userId, permissionId, true));
}

int UserPermissionDao::removeAllPermissionsForUser(qint64 userId) {
  return db_.deleteWhere<UserPermissionsTable>(Where::eq(UserPermissionsTable::userId(), userId));
}

QStringList UserPermissionDao::getEffectivePermissionKeys(qint64 userId) {
  QStringList keys;
  // Mirrors `keys` for quick membership tests, while the list keeps the order; both must change
  // together.
  QSet<QString> held;
  const QueryRows granted = db_.customSelect(QStringLiteral("SELECT p.\"key\" FROM permissions p "
                                                            "INNER JOIN role_permissions rp ON rp.permission_id = p.id "
                                                            "INNER JOIN user_roles ur ON ur.role_id = rp.role_id "
                                                            "WHERE ur.user_id = ?"),
                                             {userId});
  for (const QueryRow& row : granted) {
    const QString key = row.at(0).toText();
    // Two roles that grant the same permission yield its key twice.
    if (!held.contains(key)) {
      held.insert(key);
      keys << key;
    }
  }
  const QueryRows own =
      db_.customSelect(QStringLiteral("SELECT p.\"key\", up.allowed FROM user_permissions up "
                                      "INNER JOIN permissions p ON p.id = up.permission_id WHERE up.user_id = ?"),
                       {userId});
  // With role keys a and b, an own row denying b and one allowing c, the result is a, c.
  for (const QueryRow& row : own) {
    const QString key = row.at(0).toText();
    if (row.at(1).toBool()) {
      if (!held.contains(key)) {
        held.insert(key);
        keys << key;
      }
    } else if (held.remove(key)) {
      // Reached only when the key was held; denying a key the user lacks changes nothing.
      keys.removeAll(key);
    }
  }
  return keys;
}
