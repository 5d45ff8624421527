#pragma once
// The roles as models. Worker side: call only inside a unit of work.

#include "domain/access/role_model.h"

#include <vector>

class AppDatabase;
class RoleDao;

class RoleRepository {
public:
  explicit RoleRepository(AppDatabase& db);

  // Ordered by name.
  std::vector<RoleModel> getAllRoles();
  // The model's id is not used.
  qint64 createRole(const RoleModel& role);
  // Writes id, name and description (none clears it).
  bool updateRole(const RoleModel& role);

private:
  RoleDao& dao_;
};
