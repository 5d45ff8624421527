#pragma once
// The users' own grants and their effective keys. Worker side: call only
// inside a unit of work.

#include <QStringList>
#include <QtGlobal>
#include <vector>

class AppDatabase;
class UserPermissionDao;

class UserPermissionRepository {
public:
  explicit UserPermissionRepository(AppDatabase& db);

  // Replaces the user's own rows by grants of these, in one transaction.
  void assignPermissions(qint64 userId, const std::vector<qint64>& permissionIds);
  QStringList getEffectivePermissions(qint64 userId);

private:
  AppDatabase& db_;
  UserPermissionDao& dao_;
};
