#pragma once
// Data access of `user_permissions`. Worker side: call only inside a unit of work.

#include <QStringList>
#include <QtGlobal>

class AppDatabase;

class UserPermissionDao {
public:
  explicit UserPermissionDao(AppDatabase& db) : db_(db) {}

  // Grants the permission to the user (allowed = true), turning an existing row into a grant.
  qint64 setUserPermission(qint64 userId, qint64 permissionId);
  int removeAllPermissionsForUser(qint64 userId);
  // The keys the user has: those the user's roles grant (each once, at its
  // first place), then each own row of the user added (allowed) or removed (not allowed).
  QStringList getEffectivePermissionKeys(qint64 userId);

private:
  AppDatabase& db_;
};
