/*
 * Copies permission rows from the DAO into models.
 */
#include "data/access/permission_repository.h"

#include "store/engine/app_database.h"
#include "data/access/permission_dao.h"
#include "store/access/permissions_table.h"

PermissionRepository::PermissionRepository(AppDatabase& db) : dao_(db.member<PermissionDao>()) {}

std::vector<PermissionModel> PermissionRepository::getAllPermissions() {
  std::vector<PermissionModel> out;
  // The values are passed by position, so their order must follow the fields of PermissionModel.
  for (const PermissionData& p : dao_.getAllPermissions()) out.push_back(PermissionModel{p.id, p.name, p.module});
  return out;
}
