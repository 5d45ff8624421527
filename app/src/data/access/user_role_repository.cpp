/*
 * Exposes the role links by plain ids, dropping the DAO's row ids and delete counts.
 */
#include "data/access/user_role_repository.h"

#include "store/engine/app_database.h"
#include "data/access/user_role_dao.h"
#include "store/access/user_roles_table.h"

UserRoleRepository::UserRoleRepository(AppDatabase& db) : dao_(db.member<UserRoleDao>()) {}

void UserRoleRepository::assignRole(qint64 userId, qint64 roleId) { dao_.assignRole(userId, roleId); }

void UserRoleRepository::removeAllRolesForUser(qint64 userId) { dao_.removeAllRolesForUser(userId); }

std::optional<qint64> UserRoleRepository::getRoleIdByUser(qint64 userId) {
  // Assigning a second role without removing the first makes this lookup fail, so callers must
  // clear the links before changing a role.
  const auto link = dao_.getRoleByUser(userId);
  if (!link) return std::nullopt;
  return link->roleId;
}
