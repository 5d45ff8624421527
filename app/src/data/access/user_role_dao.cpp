/*
 * Adds, removes and reads the links between users and roles; the table can hold several per user,
 * and replacing one means removing before assigning.
 */
#include "data/access/user_role_dao.h"

#include "store/engine/database_records.h"
#include "store/access/user_roles_table.h"

qint64 UserRoleDao::assignRole(qint64 userId, qint64 roleId) {
  // Repeating an assignment is harmless: the existing link stays.
  return db_.insert(UserRolesCompanion::insert(userId, roleId), InsertMode::InsertOrIgnore);
}

int UserRoleDao::removeAllRolesForUser(qint64 userId) {
  return db_.deleteWhere<UserRolesTable>(Where::eq(UserRolesTable::userId(), userId));
}

std::optional<UserRoleData> UserRoleDao::getRoleByUser(qint64 userId) {
  return db_.selectFrom<UserRoleData>().where(Where::eq(UserRolesTable::userId(), userId)).getSingleOrNull();
}
