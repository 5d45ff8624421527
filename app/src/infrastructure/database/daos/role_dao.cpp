/*
 * Reads the roles table through the typed query builder, sorted by name.
 */
#include "infrastructure/database/daos/role_dao.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/tables/access/roles_table.h"

std::vector<RoleData> RoleDao::getAllRoles() {
  return db_.selectFrom<RoleData>().orderBy(RolesTable::name()).get();
}
