/*
 * Publishes the user list and, after a write, reads it again instead of editing it in place. The
 * notifier may be destroyed while a task is suspended, so each task checks a QPointer before
 * touching it again.
 */
#include "state/access/user_provider.h"

#include "base/async/detach.h"
#include "base/state/provider_container.h"
#include "store/engine/app_database.h"
#include "data/access/user_repository.h"
#include "state/settings/settings_access_providers.h"

#include <QPointer>

UserNotifier::UserNotifier(DataAccess<UserRepository> repository)
    : Notifier(AsyncValue<Users>::loading()), repository_(repository) {
  // A constructor cannot await, so the first load runs detached and the state stays loading until
  // it ends.
  detach(loadUsers(), QStringLiteral("UserNotifier::loadUsers"));
}

QCoro::Task<void> UserNotifier::loadUsers() {
  QPointer<UserNotifier> self(this);
  QCoro::Task<Users> reading = repository_.run([](UserRepository& r) { return r.getAllUsers(); });
  // The guard turns a failed read into an error value, so a reload that fails does not look like a
  // failed write to the caller.
  QCoro::Task<AsyncValue<Users>> guarded = AsyncValue<Users>::guard(std::move(reading));
  AsyncValue<Users> result = co_await std::move(guarded);
  if (self) self->setState(std::move(result));
}

QCoro::Task<void> UserNotifier::updateAdminPassword(QString password) {
  QPointer<UserNotifier> self(this);
  // The hash is made inside the unit, on the worker.
  QCoro::Task<void> write = repository_.run([password](UserRepository& r) { r.updateAdminPassword(password); });
  co_await std::move(write);
  if (!self) co_return;
  QCoro::Task<void> reload = loadUsers();
  co_await std::move(reload);
}

QCoro::Task<void> UserNotifier::deleteUser(qint64 userId) {
  QPointer<UserNotifier> self(this);
  QCoro::Task<int> write = repository_.run([userId](UserRepository& r) { return r.deleteUser(userId); });
  // The returned number is dropped: only an exception stops the reload.
  co_await std::move(write);
  if (!self) co_return;
  QCoro::Task<void> reload = loadUsers();
  co_await std::move(reload);
}

const Provider<UserNotifier> userProvider("userProvider", [](Ref& ref) {
  return std::make_unique<UserNotifier>(ref.read(userRepositoryProvider));
});
