/*
 * Lists, creates and updates roles, translating between database rows and the domain model inside
 * the unit of work, so callers see only models, ids and flags.
 */
#include "infrastructure/domain/repositories/role_repository.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/role_dao.h"
#include "infrastructure/database/tables/access/roles_table.h"

QCoro::Task<std::vector<RoleModel>> RoleRepository::getAllRoles() {
  auto pending1 = db_->run([](AppDatabase& d) {
    std::vector<RoleModel> out;
    for (const RoleData& r : d.member<RoleDao>().getAllRoles()) out.push_back(RoleModel{r.id, r.name, r.description});
    return out;
  });
  auto roles = co_await std::move(pending1);
  co_return roles;
}

QCoro::Task<qint64> RoleRepository::createRole(RoleModel role) {
  auto pending2 = db_->run([role](AppDatabase& d) {
    // The empty second argument leaves the id out, so the new role gets its own, which is
    // returned.
    return d.member<RoleDao>().insertRole(
        RolesCompanion::insert(role.name, {}, Value<QString>::fromOptional(role.description)));
  });
  const qint64 id = co_await std::move(pending2);
  co_return id;
}

QCoro::Task<bool> RoleRepository::updateRole(RoleModel role) {
  auto pending3 = db_->run([role](AppDatabase& d) {
    // Here the id is passed, as it picks the row to replace; the bool tells whether one was.
    return d.member<RoleDao>().updateRole(
        RolesCompanion::insert(role.name, role.id, Value<QString>::fromOptional(role.description)));
  });
  const bool replaced = co_await std::move(pending3);
  co_return replaced;
}
