#pragma once
// The anonymous cloud identity of this installation: its user id and refresh
// token survive restarts in a protected store (SecretStore); a short-lived id
// token is handed out as the bearer of every cloud request. Start-up awaits
// init() before the window is shown. Process-wide, UI thread only.
//
// No token, key or session content ever reaches a log line or an error text.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

class QNetworkAccessManager;
class TimeSource;

struct RestAuthConfig {
  QString identityEndpoint;  // base of "/v1/accounts:signUp"
  QString tokenEndpoint;     // base of "/v1/token"
  QString webApiKey;
  QString sessionFilePath;                   // <application support>/rest_auth_session.json
  QNetworkAccessManager* network = nullptr;  // none: the shared cloud manager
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

  // Sets where the identity lives and is asked for, and forgets any identity
  // held. Without a configuration there is no identity and init() does nothing.
  static void configure(RestAuthConfig config);
  static void reset();  // back to unconfigured, nothing held
  static bool isConfigured();

  // Restores the stored identity or signs up anonymously. Never fails.
  static QCoro::Task<void> init();
  // The anonymous sign-up with its store and log line, shared by callers that
  // ask while one runs. Does nothing when an identity is held. Answers whether
  // an identity is held afterwards. Never fails.
  static QCoro::Task<bool> signUp();
  // The id token, refreshed when missing or near its expiry (one refresh
  // shared by all callers); none without identity or when the refresh failed.
  static QCoro::Task<std::optional<QString>> getIdToken();

  static std::optional<QString> uid();
  static bool hasIdentity();
  static QDateTime idTokenExpiry();  // local; the epoch until a token was received

  // Private steps, kept reachable for the tests.
  static QString sessionFile();
  static QCoro::Task<void> saveSession();
  static QCoro::Task<std::optional<QString>> refresh();
  static void setIdToken(QString token, const nlohmann::ordered_json& lifetime);

  // `text` with every secret held (key, tokens) replaced, for logs and errors.
  static QString redact(QString text);
};

// The facade the rest of the system asks.
class CloudIdentity {
public:
  static std::optional<QString> uid() { return RestAuthSession::uid(); }
  static QCoro::Task<std::optional<QString>> idToken() { return RestAuthSession::getIdToken(); }
};
