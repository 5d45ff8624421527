/*
 * Works out a user's effective permission keys with two queries, one for role grants and one for
 * the user's own rows.
 */
#include "infrastructure/database/daos/user_permission_dao.h"

#include "infrastructure/database/app_database.h"

QStringList UserPermissionDao::getEffectivePermissionKeys(qint64 userId) {
  QStringList keys;
  const QueryRows granted = db_.customSelect(
      QStringLiteral("SELECT DISTINCT p.\"key\" FROM permissions p "
                     "INNER JOIN role_permissions rp ON rp.permission_id = p.id "
                     "INNER JOIN user_roles ur ON ur.role_id = rp.role_id "
                     "WHERE ur.user_id = ?"),
      {userId});
  for (const QueryRow& row : granted) keys << row.at(0).toText();
  const QueryRows own = db_.customSelect(
      QStringLiteral("SELECT p.\"key\", up.allowed FROM user_permissions up "
                     "INNER JOIN permissions p ON p.id = up.permission_id WHERE up.user_id = ?"),
      {userId});
  // Own rows are applied last so they override roles: role grants A and B, with own rows denying B
  // and allowing C, give A and C. The contains test keeps keys unique.
  for (const QueryRow& row : own) {
    const QString key = row.at(0).toText();
    if (row.at(1).toBool()) {
      if (!keys.contains(key)) keys << key;
    } else {
      keys.removeAll(key);
    }
  }
  return keys;
}
