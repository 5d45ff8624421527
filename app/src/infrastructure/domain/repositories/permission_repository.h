/*
 * Hands out the permissions as domain models through an awaitable task; the database is borrowed
 * and must outlive the object.
 */
#pragma once
// UI-side access to the permissions.

#include "domain/models/permission_model.h"

#include <QCoro/QCoroTask>
#include <vector>

class AppDatabase;

class PermissionRepository {
 public:
  explicit PermissionRepository(AppDatabase& db) : db_(&db) {}

  QCoro::Task<std::vector<PermissionModel>> getAllPermissions();

 private:
  AppDatabase* db_;
};
