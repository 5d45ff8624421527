#pragma once
// UI-side access to the roles.

#include "domain/models/role_model.h"

#include <QCoro/QCoroTask>
#include <vector>

class AppDatabase;

class RoleRepository {
 public:
  explicit RoleRepository(AppDatabase& db) : db_(&db) {}

  // Ordered by name.
  QCoro::Task<std::vector<RoleModel>> getAllRoles();
  // The model's id is not used.
  QCoro::Task<qint64> createRole(RoleModel role);
  // Writes id, name and description (none clears it).
  QCoro::Task<bool> updateRole(RoleModel role);

 private:
  AppDatabase* db_;
};
