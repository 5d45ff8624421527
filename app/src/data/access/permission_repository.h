#pragma once
// The permissions as models. Worker side: call only inside a unit of work.

#include "domain/access/permission_model.h"

#include <vector>

class AppDatabase;
class PermissionDao;

class PermissionRepository {
public:
  explicit PermissionRepository(AppDatabase& db);

  std::vector<PermissionModel> getAllPermissions();

private:
  PermissionDao& dao_;
};
