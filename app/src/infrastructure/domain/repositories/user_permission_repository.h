#pragma once
// UI-side access to the users' own grants and their effective keys.

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QtGlobal>
#include <vector>

class AppDatabase;

class UserPermissionRepository {
 public:
  explicit UserPermissionRepository(AppDatabase& db) : db_(&db) {}

  // Replaces the user's own rows by grants of these, in one transaction.
  QCoro::Task<void> assignPermissions(qint64 userId, std::vector<qint64> permissionIds);
  QCoro::Task<QStringList> getEffectivePermissions(qint64 userId);

 private:
  AppDatabase* db_;
};
