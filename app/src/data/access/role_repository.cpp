/*
 * Translates between RoleModel and the row records of RoleDao, passing on the DAO's order and
 * results.
 */
#include "data/access/role_repository.h"

#include "store/engine/app_database.h"
#include "data/access/role_dao.h"
#include "store/access/roles_table.h"

RoleRepository::RoleRepository(AppDatabase& db) : dao_(db.member<RoleDao>()) {}

std::vector<RoleModel> RoleRepository::getAllRoles() {
  std::vector<RoleModel> out;
  for (const RoleData& r : dao_.getAllRoles()) out.push_back(RoleModel{r.id, r.name, r.description});
  return out;
}

qint64 RoleRepository::createRole(const RoleModel& role) {
  // The id slot stays empty, so the new id comes from the insert.
  return dao_.insertRole(RolesCompanion::insert(role.name, {}, Value<QString>::fromOptional(role.description)));
}

bool RoleRepository::updateRole(const RoleModel& role) {
  // The DAO replaces the whole row, so name and description must both be passed.
  return dao_.updateRole(RolesCompanion::insert(role.name, role.id, Value<QString>::fromOptional(role.description)));
}
