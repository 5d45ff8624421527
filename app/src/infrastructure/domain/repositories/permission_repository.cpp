/*
 * Reads the permission rows through the DAO and copies id, name and module into domain models,
 * keeping the row order; no rows give an empty vector.
 */
#include "infrastructure/domain/repositories/permission_repository.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/permission_dao.h"
#include "infrastructure/database/tables/access/permissions_table.h"

PermissionRepository::PermissionRepository(AppDatabase& db) : dao_(db.member<PermissionDao>()) {}

std::vector<PermissionModel> PermissionRepository::getAllPermissions() {
  std::vector<PermissionModel> out;
  for (const PermissionData& p : dao_.getAllPermissions()) out.push_back(PermissionModel{p.id, p.name, p.module});
  return out;
}
