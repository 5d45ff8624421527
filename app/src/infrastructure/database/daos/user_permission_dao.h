#pragma once
// Data access of `user_permissions`. Worker side: call only inside a unit of work.

#include <QStringList>
#include <QtGlobal>

class AppDatabase;

class UserPermissionDao {
 public:
  explicit UserPermissionDao(AppDatabase& db) : db_(db) {}

  // The keys the user has: those the user's roles grant, then each row of the
  // user added (allowed) or removed (not allowed).
  QStringList getEffectivePermissionKeys(qint64 userId);

 private:
  AppDatabase& db_;
};
