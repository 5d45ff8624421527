#pragma once
// Data access of `roles`. Worker side: call only inside a unit of work.

#include <vector>

class AppDatabase;
struct RoleData;

class RoleDao {
 public:
  explicit RoleDao(AppDatabase& db) : db_(db) {}

  // Every role, ordered by name ascending.
  std::vector<RoleData> getAllRoles();

 private:
  AppDatabase& db_;
};
