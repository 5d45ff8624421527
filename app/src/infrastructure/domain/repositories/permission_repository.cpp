#include "infrastructure/domain/repositories/permission_repository.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/permission_dao.h"
#include "infrastructure/database/tables/access/permissions_table.h"

QCoro::Task<std::vector<PermissionModel>> PermissionRepository::getAllPermissions() {
  auto pending1 = db_->run([](AppDatabase& d) {
    std::vector<PermissionModel> out;
    for (const PermissionData& p : d.member<PermissionDao>().getAllPermissions())
      out.push_back(PermissionModel{p.id, p.name, p.module});
    return out;
  });
  auto permissions = co_await std::move(pending1);
  co_return permissions;
}
