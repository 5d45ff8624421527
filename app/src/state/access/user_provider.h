#pragma once
// The list of users with their role names, loaded when the holder is created
// and reloaded after the writes made through it. The sign-in is not told of
// changes: rights change at the next sign-in.
//
//   UserNotifier& users = ref.read(userProvider);
//   co_await users.updateAdminPassword(typed);   // throws when the write fails

#include "base/state/async_value.h"
#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "domain/access/user_with_role_model.h"
#include "state/shell/data_access_providers.h"

#include <QCoro/QCoroTask>
#include <vector>

class UserRepository;

class UserNotifier : public Notifier<AsyncValue<std::vector<UserWithRoleModel>>> {
public:
  using Users = std::vector<UserWithRoleModel>;

  // Starts loading at once; the database must outlive the notifier.
  explicit UserNotifier(DataAccess<UserRepository> repository);

  // Reads every user with its role name and publishes the list, or the error.
  // Publishes no loading value first, so the previous list stays on screen.
  QCoro::Task<void> loadUsers();
  // Stores `password` (exactly as given) as the password of the user named
  // "admin", then reloads the list (also when no row changed). A failed write
  // is passed on and the list is not reloaded.
  QCoro::Task<void> updateAdminPassword(QString password);
  // Deletes the user, then reloads the list. A refused delete (a user that
  // invoices, shifts or cash movements refer to) is passed on, no reload.
  QCoro::Task<void> deleteUser(qint64 userId);

private:
  DataAccess<UserRepository> repository_;
};

extern const Provider<UserNotifier> userProvider;
