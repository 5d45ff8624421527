#pragma once
// Data access of `permissions`. Worker side: call only inside a unit of work.

#include <QtGlobal>
#include <vector>

class AppDatabase;
struct PermissionData;
struct PermissionsCompanion;

class PermissionDao {
public:
  explicit PermissionDao(AppDatabase& db) : db_(db) {}

  // Every permission, in the database's natural order.
  std::vector<PermissionData> getAllPermissions();
  // Inserts the permission and returns its id; a duplicate key fails with the DbError.
  qint64 insertPermission(const PermissionsCompanion& permission);

private:
  AppDatabase& db_;
};
