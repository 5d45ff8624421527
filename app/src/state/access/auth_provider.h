#pragma once
// The sign-in session, in memory only: who is signed in, every user, the
// effective permission keys, and the timed support and temporary
// administrator sessions.
//
//   const AuthState& auth = ref.read(authProvider).state();
//   if (!auth.can(QStringLiteral("caja.cerrar"))) { ... }
//   co_await ref.read(authProvider).login(name, password);   // outcome in the new state
//
// AuthState::can is the permission test of the whole system: no user → false;
// a support session → true; the user named "admin" in any letter case → true;
// otherwise the key must be among the effective keys (exact comparison).

#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "base/time/time_source.h"
#include "domain/access/user_model.h"
#include "data/access/auth_repository.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QStringList>
#include <exception>
#include <optional>
#include <vector>

struct AuthState {
  bool isLoading = false;
  std::optional<UserModel> currentUser;
  std::optional<QString> error;
  std::vector<UserModel> allUsers;
  QStringList permissions;
  std::optional<QDateTime> supportSessionUntil;
  std::optional<QDateTime> adminSessionUntil;
  std::optional<UserModel> adminSessionReturnUser;

  bool can(const QString& key) const;
  bool isAdmin() const;  // the signed-in user's name, lower-cased, is "admin"
  // `isLoading` and `allUsers` default to the current values; `error` is
  // cleared unless given; every other field is carried over.
  AuthState copyWith(std::optional<bool> isLoading = std::nullopt,
                     std::optional<std::vector<UserModel>> allUsers = std::nullopt,
                     std::optional<QString> error = std::nullopt) const;
  std::vector<UserModel> activeUsers() const;
};

// What the session needs of the database; the app's is built over the
// repositories, tests put their own in place through authBackendProvider.
class AuthBackend {
public:
  virtual ~AuthBackend() = default;
  virtual QCoro::Task<AuthResult> login(QString username, QString password) = 0;
  virtual QCoro::Task<std::vector<UserModel>> getAllUsers() = 0;
  virtual QCoro::Task<QStringList> getEffectivePermissions(qint64 userId) = 0;
};

class AuthNotifier : public Notifier<AuthState> {
public:
  static constexpr qint64 kAdminSessionMs = 180'000;
  static constexpr int kAdminSessionMinutes = 3;

  // Log texts.
  static const QString kSupportEnded;    // "🔑 [Soporte] Sesión de soporte finalizada."
  static const QString kSupportExpired;  // "🔑 [Soporte] Sesión de soporte vencida, se cerró la sesión."

  // Starts loading the users at once. `backend` and `time` must outlive it.
  AuthNotifier(AuthBackend& backend, TimeSource& time);

  // Signs in; a refusal is the new state's `error`. An error of the check
  // itself leaves `isLoading` false and is passed on.
  QCoro::Task<void> login(QString username, QString password);
  // Ends every session and signs out; reloads the users without waiting.
  void logout();
  // Signs in as the active "admin" (else the first active user) for
  // `durationMs`; false when there is no active user.
  QCoro::Task<bool> startSupportSession(qint64 durationMs);
  // Signs in as "admin" for 180 s on behalf of the signed-in user (see the
  // administrator unlock); false for nobody signed in, a support session, the
  // admin himself, or no user named "admin".
  QCoro::Task<bool> startAdminSession();
  // Back to the user who opened the temporary session, with his keys.
  void endAdminSession();

  TimeSource& time() const { return *time_; }

private:
  QCoro::Task<void> loadUsers();
  QCoro::Task<std::optional<AuthResult>> guardLogin(QCoro::Task<AuthResult> check);
  void dropAdminSession();
  void onAdminSessionExpired();
  void onSupportSessionExpired();

  AuthBackend* backend_;
  TimeSource* time_;
  TimerHandle supportTimer_;
  TimerHandle adminTimer_;
  std::optional<AuthState> savedBeforeAdmin_;
  std::exception_ptr lastLoginError_;
};

extern const Provider<AuthBackend> authBackendProvider;
extern const Provider<AuthNotifier> authProvider;

// The screens' permission test: AuthState::can of the current session.
bool sessionCan(const Ref& ref, const char* key);
