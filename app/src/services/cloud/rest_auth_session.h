#pragma once
// The anonymous cloud identity of this installation: its user id and refresh
// token survive restarts in a protected store (SecretStore); a short-lived id
// token is handed out as the bearer of every cloud request. Start-up awaits
// init() before the window is shown. One per app root: the start-up configures
// the one its provider container holds and hands it to the cloud clients.
// Copies share one identity, and a call in flight keeps what it uses, so it
// may outlive every copy. UI thread only.
//
//   RestAuthSession auth;
//   auth.configure({identity, token, key, file});
//   co_await auth.init();
//   std::optional<QString> bearer = co_await auth.getIdToken();
//
// No token, key or session content ever reaches a log line or an error text.

#include "services/cloud/service_calls.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class TimeSource;

struct RestAuthConfig {
  QString identityEndpoint;  // base of "/v1/accounts:signUp"
  QString tokenEndpoint;     // base of "/v1/token"
  QString webApiKey;
  QString sessionFilePath;                   // <application support>/rest_auth_session.json
  QNetworkAccessManager* network = nullptr;  // none: the session's own (network())
  TimeSource* time = nullptr;                // none: TimeSource::current()
};

class RestAuthSession {
public:
  static constexpr const char* kFileName = "rest_auth_session.json";
  static constexpr qint64 kRequestTimeoutMs = 15'000;
  // An identity answer is a few tokens; anything larger is refused while it arrives.
  static constexpr qint64 kMaxAnswerBytes = 256 * 1024;
  static constexpr qint64 kDefaultLifetimeSeconds = 3600;
  static constexpr qint64 kExpiryMarginSeconds = 300;

  // Log texts.
  static const QString kUnreadable;     // "⚠️ [RestAuth] Sesión guardada ilegible, se ignora"
  static const QString kRestored;       // "🔑 Sesión anónima existente (REST): " + uid
  static const QString kCreated;        // "🔑 Nueva sesión anónima creada (REST): " + uid
  static const QString kSignUpFailed;   // "❌ Error al crear sesión anónima (REST)"
  static const QString kRefreshFailed;  // "⚠️ [RestAuth] No se pudo renovar el token"
  static const QString kSaveFailed;     // "⚠️ [RestAuth] No se pudo guardar la sesión"

  RestAuthSession();  // unconfigured: no identity, init() does nothing
  struct State;
  // Another handle on the session `state` belongs to.
  explicit RestAuthSession(std::shared_ptr<State> state);

  // Sets where the identity lives and is asked for, and forgets any identity
  // held. Without a configuration there is no identity and init() does nothing.
  void configure(RestAuthConfig config);
  void reset();  // back to unconfigured, nothing held; a late answer is dropped
  bool isConfigured() const;
  // Where init() notes itself; configure and reset keep it.
  void setServiceCalls(ServiceCalls calls);

  // Restores the stored identity or signs up anonymously. Never fails.
  QCoro::Task<void> init() const;
  // The anonymous sign-up with its store and log line, shared by callers that
  // ask while one runs. Does nothing when an identity is held. Answers whether
  // an identity is held afterwards. Never fails.
  QCoro::Task<bool> signUp() const;
  // The id token, refreshed when missing or near its expiry (one refresh
  // shared by all callers); none without identity or when the refresh failed.
  QCoro::Task<std::optional<QString>> getIdToken() const;

  std::optional<QString> uid() const;
  bool hasIdentity() const;
  QDateTime idTokenExpiry() const;  // local; the epoch until a token was received
  // The network manager of the clients that share this identity: the configured
  // one, or one of its own made on first use and kept while any copy or call
  // in flight holds the session (so a caller keeps a copy across its request).
  QNetworkAccessManager* network() const;

  // Private steps, kept reachable for the tests.
  QString sessionFile() const;
  QCoro::Task<void> saveSession() const;
  QCoro::Task<std::optional<QString>> refresh() const;
  void setIdToken(QString token, const nlohmann::ordered_json& lifetime) const;

  // `text` with every secret held (key, tokens) replaced, for logs and errors.
  QString redact(QString text) const;

private:
  std::shared_ptr<State> state_;
};
