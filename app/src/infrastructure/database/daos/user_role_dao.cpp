/*
 * Links a user to a role; InsertOrIgnore skips a row that would break a uniqueness constraint.
 */
#include "infrastructure/database/daos/user_role_dao.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/tables/access/user_roles_table.h"

qint64 UserRoleDao::assignRole(qint64 userId, qint64 roleId) {
  return db_.insert(UserRolesCompanion::insert(userId, roleId), InsertMode::InsertOrIgnore);
}
