#pragma once
// Data access of `roles`. Worker side: call only inside a unit of work.

#include <QtGlobal>
#include <vector>

class AppDatabase;
struct RoleData;
struct RolesCompanion;

class RoleDao {
public:
  explicit RoleDao(AppDatabase& db) : db_(db) {}

  // Every role, ordered by name ascending.
  std::vector<RoleData> getAllRoles();
  qint64 insertRole(const RolesCompanion& role);
  // Replaces the role with the record's id; a description left absent becomes none.
  bool updateRole(const RolesCompanion& role);

private:
  AppDatabase& db_;
};
