/*
 * Reads roles sorted by name and writes them from companions.
 */
#include "data/access/role_dao.h"

#include "store/engine/database_records.h"
#include "store/access/roles_table.h"

std::vector<RoleData> RoleDao::getAllRoles() { return db_.selectFrom<RoleData>().orderBy(RolesTable::name()).get(); }

qint64 RoleDao::insertRole(const RolesCompanion& role) { return db_.insert(role); }

bool RoleDao::updateRole(const RolesCompanion& role) {
  RolesCompanion all = role;
  // An absent description is sent as an explicit null, so leaving it out does not keep the old
  // text.
  if (all.description.isAbsent()) all.description = Value<QString>::null();
  return db_.replace(all);
}
