/*
 * Keeps the session of the signed-in user, including the two timed kinds, support and temporary
 * admin. AuthNotifier reads users and permissions through AuthBackend, which RepositoryAuthBackend
 * maps onto the database, and replaces the whole AuthState when a session opens or ends.
 * AuthState::can() answers from that state alone, without a read. An expired support session ends
 * in logout(), while an ended admin session goes back to the user and permissions kept in
 * savedBeforeAdmin_.
 */
#include "state/access/auth_provider.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/state/provider_container.h"
#include "store/engine/app_database.h"
#include "data/access/user_permission_repository.h"
#include "services/log/local_log_service.h"
#include "state/shell/app_database_provider.h"
#include "state/access/sign_in_check.h"
#include "state/settings/settings_access_providers.h"

#include <QPointer>
#include <QTimer>

namespace {

// Case is ignored but spaces are not: "Admin" matches, " admin" does not. Support, admin sessions
// and can() rely on this one test.
bool isAdminName(const QString& name) { return name.toLower() == QLatin1String("admin"); }

// Holds the database by plain pointer and does not own it, so the database must outlive this
// object.
class RepositoryAuthBackend : public AuthBackend {
public:
  RepositoryAuthBackend(AppDatabase& db, DataAccess<UserPermissionRepository> permissions)
      : db_(&db), check_(db), permissions_(permissions) {}

  QCoro::Task<AuthResult> login(QString username, QString password) override {
    return check_.login(std::move(username), std::move(password));
  }
  QCoro::Task<std::vector<UserModel>> getAllUsers() override {
    return DataAccess<AuthRepository>(*db_).run([](AuthRepository& users) { return users.getAllUsers(); });
  }
  QCoro::Task<QStringList> getEffectivePermissions(qint64 userId) override {
    return permissions_.run([userId](UserPermissionRepository& r) { return r.getEffectivePermissions(userId); });
  }

private:
  AppDatabase* db_;
  SignInCheck check_;
  DataAccess<UserPermissionRepository> permissions_;
};

}  // namespace

const QString AuthNotifier::kSupportEnded = QStringLiteral("🔑 [Soporte] Sesión de soporte finalizada.");
const QString AuthNotifier::kSupportExpired =
    QStringLiteral("🔑 [Soporte] Sesión de soporte vencida, se cerró la sesión.");

// ---- AuthState --------------------------------------------------------------

bool AuthState::can(const QString& key) const {
  // The order matters: without a user nothing is allowed, not even by a leftover flag. Support and
  // the admin name pass before the permission list is consulted, which is why those sessions can
  // be opened with an empty list.
  if (!currentUser) return false;
  if (supportSessionUntil) return true;
  if (isAdminName(currentUser->username)) return true;
  return permissions.contains(key);
}

bool AuthState::isAdmin() const { return currentUser && isAdminName(currentUser->username); }

AuthState AuthState::copyWith(std::optional<bool> loading, std::optional<std::vector<UserModel>> users,
                              std::optional<QString> err) const {
  AuthState next = *this;
  if (loading) next.isLoading = *loading;
  if (users) next.allUsers = std::move(*users);
  // Unlike the other two arguments, an absent error is not "keep": it clears the old one. A call
  // such as copyWith(true) therefore also removes the message of the previous failed login.
  next.error = std::move(err);
  return next;
}

std::vector<UserModel> AuthState::activeUsers() const {
  std::vector<UserModel> active;
  for (const UserModel& u : allUsers) {
    if (u.isActive) active.push_back(u);
  }
  return active;
}

// ---- AuthNotifier -----------------------------------------------------------

AuthNotifier::AuthNotifier(AuthBackend& backend, TimeSource& time)
    : Notifier<AuthState>(AuthState{}), backend_(&backend), time_(&time) {
  // On the next turn: a holder read while a screen is being built (the
  // sidebar) does not reach the database before that screen is up.
  QTimer::singleShot(0, this, [this] { detach(loadUsers(), QStringLiteral("AuthNotifier::loadUsers")); });
}

QCoro::Task<void> AuthNotifier::loadUsers() {
  QPointer<AuthNotifier> self(this);
  std::vector<UserModel> users = co_await backend_->getAllUsers();
  if (!self) co_return;
  // The state is read after the await, so changes made while the users were loading are kept and
  // only the list is replaced.
  setState(state().copyWith(std::nullopt, std::move(users)));
}

// An empty answer means that the check itself threw, with the exception kept in lastLoginError_; a
// refused login is an ordinary result with `success` false. This lets login() leave the loading
// state before it rethrows.
QCoro::Task<std::optional<AuthResult>> AuthNotifier::guardLogin(QCoro::Task<AuthResult> check) {
  try {
    AuthResult r = co_await std::move(check);
    co_return r;
  } catch (...) {
    lastLoginError_ = std::current_exception();
  }
  co_return std::nullopt;
}

// Drops only the timer and the saved state; the published AuthState is left as it is, so callers
// publish the next one themselves.
void AuthNotifier::dropAdminSession() {
  adminTimer_.cancel();
  savedBeforeAdmin_.reset();
}

QCoro::Task<void> AuthNotifier::login(QString username, QString password) {
  QPointer<AuthNotifier> self(this);
  dropAdminSession();
  setState(state().copyWith(true));
  // An error of the check itself is not a refusal: leave the loading state and pass it on.
  QCoro::Task<AuthResult> check = backend_->login(username, password);
  QCoro::Task<std::optional<AuthResult>> guarded = guardLogin(std::move(check));
  std::optional<AuthResult> outcome = co_await std::move(guarded);
  if (!outcome) {
    if (self) setState(state().copyWith(false));
    std::rethrow_exception(lastLoginError_);
  }
  const AuthResult result = *outcome;
  if (!self) co_return;
  if (!result.success || !result.user) {
    setState(state().copyWith(false, std::nullopt, result.error));
    co_return;
  }
  QStringList keys;
  try {
    QCoro::Task<QStringList> read = backend_->getEffectivePermissions(result.user->id);
    keys = co_await std::move(read);
  } catch (...) {
    // Failing to read the permissions does not stop the login: the user enters with an empty list,
    // and can() then refuses everything unless the name is the admin's.
    Console::print(QStringLiteral("❌ Error cargando permisos: ") + currentExceptionText());
    keys.clear();
  }
  if (!self) co_return;
  // Starting from a fresh AuthState sheds the flags of an earlier timed session; only the user
  // list is carried over.
  AuthState next;
  next.currentUser = result.user;
  next.allUsers = state().allUsers;
  next.permissions = keys;
  setState(std::move(next));
}

void AuthNotifier::logout() {
  dropAdminSession();
  // Tested before the state is replaced, since the fresh AuthState below no longer tells that a
  // support session was open.
  if (state().supportSessionUntil) LocalLogService::log(kSupportEnded);
  supportTimer_.cancel();
  setState(AuthState{});
  // The reset above also emptied the user list, so it is read again.
  detach(loadUsers(), QStringLiteral("AuthNotifier::loadUsers"));
}

QCoro::Task<bool> AuthNotifier::startSupportSession(qint64 durationMs) {
  QPointer<AuthNotifier> self(this);
  std::vector<UserModel> users = co_await backend_->getAllUsers();
  if (!self) co_return false;
  std::optional<UserModel> picked;
  // The first active user is the fallback, and an active admin wins wherever it stands: with ana
  // inactive, luis active and Admin active, luis is picked first and then replaced by Admin. With
  // no active user the session does not start and the state stays untouched.
  for (const UserModel& u : users) {
    if (!u.isActive) continue;
    if (!picked) picked = u;
    if (isAdminName(u.username)) {
      picked = u;
      break;
    }
  }
  if (!picked) co_return false;
  dropAdminSession();
  // A timer left from an earlier support session would otherwise end the new one too soon.
  supportTimer_.cancel();
  supportTimer_ = time_->singleShot(durationMs, this, [this] { onSupportSessionExpired(); });
  AuthState next;
  next.currentUser = picked;
  next.allUsers = std::move(users);
  next.supportSessionUntil = time_->now().addMSecs(durationMs);
  setState(std::move(next));
  // Whole minutes are logged: 90,000 ms appears as 1 min.
  LocalLogService::log(QStringLiteral("🔑 [Soporte] Sesión de soporte iniciada (") +
                       QString::number(durationMs / 60'000) + QStringLiteral(" min) como ") + picked->username +
                       QStringLiteral("."));
  co_return true;
}

// logout() runs with supportSessionUntil still set, so an expiry logs kSupportExpired and then
// kSupportEnded.
void AuthNotifier::onSupportSessionExpired() {
  LocalLogService::log(kSupportExpired);
  logout();
}

QCoro::Task<bool> AuthNotifier::startAdminSession() {
  QPointer<AuthNotifier> self(this);
  const AuthState& now = state();
  if (!now.currentUser || now.supportSessionUntil || now.isAdmin()) co_return false;
  if (now.adminSessionUntil) co_return true;
  std::vector<UserModel> users = co_await backend_->getAllUsers();
  if (!self) co_return false;
  std::optional<UserModel> admin;
  for (const UserModel& u : users) {
    if (isAdminName(u.username)) {
      admin = u;
      break;
    }
  }
  // Checked again: the state may have changed while the users were read.
  const AuthState asking = state();
  if (!admin || !asking.currentUser || asking.supportSessionUntil || asking.isAdmin()) co_return false;
  if (asking.adminSessionUntil) co_return true;
  // Saved before the admin takes over: the user and permissions in this copy are what
  // endAdminSession() restores. The permissions of the new state stay empty, as can() passes the
  // admin by name.
  savedBeforeAdmin_ = asking;
  adminTimer_.cancel();
  adminTimer_ = time_->singleShot(kAdminSessionMs, this, [this] { onAdminSessionExpired(); });
  AuthState next;
  next.currentUser = admin;
  next.allUsers = std::move(users);
  next.adminSessionUntil = time_->now().addMSecs(kAdminSessionMs);
  next.adminSessionReturnUser = asking.currentUser;
  setState(std::move(next));
  LocalLogService::log(QStringLiteral("🛡️ [Admin temporal] Sesión de admin abierta desde ") +
                       asking.currentUser->username + QStringLiteral(" (") + QString::number(kAdminSessionMinutes) +
                       QStringLiteral(" min)."));
  co_return true;
}

void AuthNotifier::onAdminSessionExpired() {
  if (!state().adminSessionUntil || !savedBeforeAdmin_) return;
  const QString back = savedBeforeAdmin_->currentUser ? savedBeforeAdmin_->currentUser->username : QString();
  LocalLogService::log(QStringLiteral("🛡️ [Admin temporal] Sesión vencida, vuelve a ") + back +
                       QStringLiteral("."));
  endAdminSession();
}

void AuthNotifier::endAdminSession() {
  // dropAdminSession() empties savedBeforeAdmin_, so a second call returns here without touching
  // the state.
  if (!state().adminSessionUntil || !savedBeforeAdmin_) return;
  // A copy is needed because dropAdminSession() destroys the saved state on the next line.
  const AuthState saved = *savedBeforeAdmin_;
  dropAdminSession();
  const QString back = saved.currentUser ? saved.currentUser->username : QString();
  LocalLogService::log(QStringLiteral("🛡️ [Admin temporal] Sesión terminada, vuelve a ") + back +
                       QStringLiteral("."));
  // User and permissions come from the saved copy, so no read is needed, while the user list is
  // the current one, which may be newer. The admin flags vanish with the fresh state.
  AuthState next;
  next.currentUser = saved.currentUser;
  next.allUsers = state().allUsers;
  next.permissions = saved.permissions;
  setState(std::move(next));
}

const Provider<AuthBackend> authBackendProvider("authBackendProvider", [](Ref& ref) {
  return std::make_unique<RepositoryAuthBackend>(ref.read(appDatabaseProvider),
                                                 ref.read(userPermissionRepositoryProvider));
});

// The time source is taken when the notifier is built and kept, so a virtual clock must be in
// place before that.
const Provider<AuthNotifier> authProvider("authProvider", [](Ref& ref) {
  return std::make_unique<AuthNotifier>(ref.read(authBackendProvider), TimeSource::current());
});

bool sessionCan(const Ref& ref, const char* key) {
  return ref.read(authProvider).state().can(QString::fromLatin1(key));
}
