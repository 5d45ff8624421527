/*
 * Carries role-link reads and writes to UserRoleDao: each method captures its ids by value in a
 * lambda, hands that to AppDatabase::run and awaits the resulting task.
 */
#include "infrastructure/domain/repositories/user_role_repository.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/user_role_dao.h"
#include "infrastructure/database/tables/access/user_roles_table.h"

QCoro::Task<void> UserRoleRepository::assignRole(qint64 userId, qint64 roleId) {
  auto pending1 = db_->run([userId, roleId](AppDatabase& d) { d.member<UserRoleDao>().assignRole(userId, roleId); });
  co_await std::move(pending1);
}

QCoro::Task<void> UserRoleRepository::removeAllRolesForUser(qint64 userId) {
  auto pending2 = db_->run([userId](AppDatabase& d) { d.member<UserRoleDao>().removeAllRolesForUser(userId); });
  co_await std::move(pending2);
}

QCoro::Task<std::optional<qint64>> UserRoleRepository::getRoleIdByUser(qint64 userId) {
  auto pending3 = db_->run([userId](AppDatabase& d) -> std::optional<qint64> {
    const auto link = d.member<UserRoleDao>().getRoleByUser(userId);
    // A user without a link gives an empty optional, so callers can tell that case from a stored
    // id of 0.
    if (!link) return std::nullopt;
    return link->roleId;
  });
  auto roleId = co_await std::move(pending3);
  co_return roleId;
}
