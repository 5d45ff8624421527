#pragma once
// UI-side access to the role links of the users.

#include <QCoro/QCoroTask>
#include <QtGlobal>
#include <optional>

class AppDatabase;

class UserRoleRepository {
 public:
  explicit UserRoleRepository(AppDatabase& db) : db_(&db) {}

  QCoro::Task<void> assignRole(qint64 userId, qint64 roleId);
  QCoro::Task<void> removeAllRolesForUser(qint64 userId);
  // The user's role, none without one; fails when the user has several.
  QCoro::Task<std::optional<qint64>> getRoleIdByUser(qint64 userId);

 private:
  AppDatabase* db_;
};
