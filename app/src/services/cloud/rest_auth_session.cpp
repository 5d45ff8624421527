/*
 * Obtains an anonymous identity and its short-lived ID token over HTTP and keeps the identity in a
 * secret store. After configure, init loads the stored identity and signs up only if it is
 * incomplete; getIdToken then returns the cached token until its expiry and refreshes it after
 * that. Session objects are thin handles on one shared State, and every coroutine here holds that
 * State too, so a call can finish after its session object is gone. Failed requests and store
 * accesses end as redacted log lines and an empty or false result.
 */
#include "services/cloud/rest_auth_session.h"

#include <engine/outside_json.h>
#include <QTimeZone>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/async/detach.h"
#include "base/json/json_text.h"
#include "base/time/time_source.h"
#include "services/cloud/http_transport.h"
#include "services/cloud/secret_store.h"
#include "services/cloud/service_calls.h"
#include "services/cloud/shared_operation.h"
#include "services/log/local_log_service.h"

using nlohmann::ordered_json;

const QString RestAuthSession::kUnreadable = QStringLiteral("⚠️ [RestAuth] Sesión guardada ilegible, se ignora");
const QString RestAuthSession::kRestored = QStringLiteral("🔑 Sesión anónima existente (REST): ");
const QString RestAuthSession::kCreated = QStringLiteral("🔑 Nueva sesión anónima creada (REST): ");
const QString RestAuthSession::kSignUpFailed = QStringLiteral("❌ Error al crear sesión anónima (REST)");
const QString RestAuthSession::kRefreshFailed = QStringLiteral("⚠️ [RestAuth] No se pudo renovar el token");
const QString RestAuthSession::kSaveFailed = QStringLiteral("⚠️ [RestAuth] No se pudo guardar la sesión");

// What a session and its calls in flight share.
struct RestAuthSession::State {
  // Empty until configure and again after reset; sign-up and refresh send nothing without it.
  std::optional<RestAuthConfig> config;
  std::optional<QString> uid;
  std::optional<QString> refreshToken;
  // Held in memory only: saveSessionOf writes the uid and the refresh token, so a restored session
  // has to refresh first.
  std::optional<QString> idToken;
  // The epoch stands for "already expired", which makes the first comparison with the clock fail.
  QDateTime idTokenExpiry = QDateTime::fromSecsSinceEpoch(0);
  quint64 generation = 0;  // bumped by configure/reset, so a late answer of an old run is dropped
  // The sign-up and the refresh shared by concurrent callers.
  SharedOperation<bool> signUpInFlight;
  SharedOperation<std::optional<QString>> refreshInFlight;
  // The manager of the clients that share this identity, unless the configuration names one.
  OwnedNetworkManager ownNetwork;
  ServiceCalls calls;  // kept through configure and reset

  // The two parts are useful only together; half an identity counts as none and leads init to a
  // new sign-up.
  bool hasIdentity() const { return uid.has_value() && refreshToken.has_value(); }
  // Looked up at each call, so a clock named by a new configuration takes effect at once.
  TimeSource& clock() const { return config && config->time ? *config->time : TimeSource::current(); }
  QNetworkAccessManager* network() { return config && config->network ? config->network : ownNetwork.get(); }
};

namespace {

using State = RestAuthSession::State;

// Absent keys and values that are not text both give an empty string, which the callers treat as
// missing.
QString jsonString(const ordered_json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The answer's "error" → "message", or the text "null" when absent.
QString errorMessage(const ordered_json& answer) {
  if (answer.is_object()) {
    auto error = answer.find("error");
    if (error != answer.end() && error->is_object()) {
      auto message = error->find("message");
      if (message != error->end() && message->is_string()) return QString::fromStdString(message->get<std::string>());
    }
  }
  return QStringLiteral("null");
}

// Malformed JSON and valid JSON of another kind, such as an array, fail alike, so callers can look
// up keys in the result without checking its type.
ordered_json decodeObject(const QByteArray& body) {
  ordered_json answer = outside_json::parseOrDiscarded(outside_json::view(body));
  if (answer.is_discarded() || !answer.is_object()) {
    throw std::runtime_error("la respuesta no es un objeto JSON");
  }
  return answer;
}

// Trailing slashes are cut because the path brings its own: a base ending in "//" still gives a
// single "/v1". The key is percent-encoded so that a "&" inside it becomes "%26" and cannot begin
// another parameter.
QString endpoint(const QString& base, const char* path, const QString& key) {
  QString url = base;
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url + QLatin1String(path) + QString::fromLatin1(QUrl::toPercentEncoding(key));
}

QCoro::Task<bool> runSignUp(std::shared_ptr<State> state) {
  // The reference stays valid across every co_await because the parameter in the coroutine's frame
  // shares ownership of the State.
  State& s = *state;
  const RestAuthSession session(state);
  if (!s.config) co_return false;
  // Compared again once the answer is in. If this run starts at generation 4 and a reset makes it
  // 5 meanwhile, the answer is dropped, so it cannot fill the new configuration with the old one's
  // identity.
  const quint64 generation = s.generation;
  QString error;
  try {
    HttpRequestData request;
    request.method = "POST";
    request.url = QUrl(endpoint(s.config->identityEndpoint, "/v1/accounts:signUp?key=", s.config->webApiKey));
    request.headers.emplaceBack("Content-Type", "application/json");
    request.body = R"({"returnSecureToken":true})";
    request.maxAnswerBytes = RestAuthSession::kMaxAnswerBytes;
    // The transport applies this to 2xx answers only; an error answer of another type gets through
    // and is then judged by decodeObject.
    request.expectJson = true;
    auto send = sendHttpRequest(s.network(), std::move(request),
                                std::chrono::milliseconds(RestAuthSession::kRequestTimeoutMs), &s.clock());
    const HttpResponseData response = co_await std::move(send);
    if (generation != s.generation) co_return false;
    // Decoded before the status is checked, because an error answer carries its reason in the
    // body.
    const ordered_json answer = decodeObject(response.body);
    if (response.status != 200) {
      throw std::runtime_error(
          (QStringLiteral("signUp %1: ").arg(response.status) + errorMessage(answer)).toStdString());
    }
    const QString uid = jsonString(answer, "localId");
    const QString refreshToken = jsonString(answer, "refreshToken");
    // Both parts are checked before either is stored, so a bad answer never leaves half an
    // identity behind. A missing ID token is tolerated, since getIdToken can fetch one with the
    // refresh token.
    if (uid.isEmpty() || refreshToken.isEmpty()) throw std::runtime_error("respuesta de signUp sin identidad");
    s.uid = uid;
    s.refreshToken = refreshToken;
    session.setIdToken(jsonString(answer, "idToken"), jsonMember(answer, "expiresIn"));
  } catch (...) {
    error = currentExceptionText();
  }
  if (!error.isEmpty()) {
    LocalLogService::log(RestAuthSession::kSignUpFailed, session.redact(error));
    co_return false;
  }
  // The identity is already in use at this point. A failed save is only logged and does not turn
  // the sign-up into a failure.
  auto save = session.saveSession();
  co_await std::move(save);
  // A reset during the save may have cleared the uid, hence the fallback.
  LocalLogService::log(RestAuthSession::kCreated + s.uid.value_or(QString()));
  co_return true;
}

// Trades the refresh token for a new ID token and stores it with its expiry. Gives no value when
// there is nothing to refresh with, when the request fails or when the session was reset
// meanwhile.
QCoro::Task<std::optional<QString>> runRefresh(std::shared_ptr<State> state) {
  State& s = *state;
  const RestAuthSession session(state);
  if (!s.config || !s.refreshToken) co_return std::nullopt;
  const quint64 generation = s.generation;
  QString error;
  bool rotated = false;
  try {
    HttpRequestData request;
    request.method = "POST";
    request.url = QUrl(endpoint(s.config->tokenEndpoint, "/v1/token?key=", s.config->webApiKey));
    request.headers.emplaceBack("Content-Type", "application/x-www-form-urlencoded");
    // Percent-encoding keeps the token intact in a form body, where a raw "+" would read as a
    // space and a "&" would end the field.
    request.body = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(*s.refreshToken);
    request.maxAnswerBytes = RestAuthSession::kMaxAnswerBytes;
    request.expectJson = true;
    auto send = sendHttpRequest(s.network(), std::move(request),
                                std::chrono::milliseconds(RestAuthSession::kRequestTimeoutMs), &s.clock());
    const HttpResponseData response = co_await std::move(send);
    if (generation != s.generation) co_return std::nullopt;
    const ordered_json answer = decodeObject(response.body);
    if (response.status != 200) {
      throw std::runtime_error(
          (QStringLiteral("token %1: ").arg(response.status) + errorMessage(answer)).toStdString());
    }
    const QString idToken = jsonString(answer, "id_token");
    if (idToken.isEmpty()) throw std::runtime_error("respuesta de token sin id_token");
    session.setIdToken(idToken, jsonMember(answer, "expires_in"));
    const QString next = jsonString(answer, "refresh_token");
    // The service may replace the refresh token. The new one is kept in memory at once, and the
    // store is written only when it really changed.
    if (!next.isEmpty() && next != s.refreshToken) {
      s.refreshToken = next;
      rotated = true;
    }
  } catch (...) {
    error = currentExceptionText();
  }
  // The identity is kept after a failure, so a later getIdToken can try again.
  if (!error.isEmpty()) {
    LocalLogService::log(RestAuthSession::kRefreshFailed, session.redact(error));
    co_return std::nullopt;
  }
  // Copied before the save suspends, because a reset during that wait would clear the shared
  // value.
  std::optional<QString> token = s.idToken;
  if (rotated) {
    auto save = session.saveSession();
    co_await std::move(save);
  }
  co_return token;
}

QCoro::Task<bool> runSharedSignUp(std::shared_ptr<State> state) {
  // An existing identity is never replaced by a sign-up; the call just reports success.
  if (state->hasIdentity()) co_return true;
  if (!state->config) co_return false;
  auto task = state->signUpInFlight.run([state] { return runSignUp(state); }, state);
  const bool ok = co_await std::move(task);
  // Success alone is not enough: a reset while the new session was being saved clears the
  // identity, and the caller then has to get false.
  co_return ok && state->hasIdentity();
}

QCoro::Task<std::optional<QString>> idTokenOf(std::shared_ptr<State> state) {
  State& s = *state;
  if (!s.refreshToken) co_return std::nullopt;
  // The stored expiry already includes the safety margin, so a plain comparison is enough. At the
  // exact expiry moment the token counts as expired.
  if (s.idToken && s.clock().localNow() < s.idTokenExpiry) {
    std::optional<QString> token = s.idToken;
    co_return token;
  }
  // Callers that find the token expired at the same time wait for one refresh instead of each
  // sending the same refresh token.
  auto task = s.refreshInFlight.run([state] { return runRefresh(state); }, state);
  std::optional<QString> token = co_await std::move(task);
  co_return token;
}

QCoro::Task<void> initSession(std::shared_ptr<State> state) {
  State& s = *state;
  s.calls.note(QStringLiteral("RestAuthSession::init"));
  const RestAuthSession session(state);
  if (!s.config) co_return;

  // 1. What the store holds; a failure keeps what was read before it.
  QString error;
  try {
    SecretStore store(session.sessionFile());
    auto read = store.read();
    const std::optional<QByteArray> content = co_await std::move(read);
    if (content) {
      // No parser message: it would quote the content it choked on.
      const ordered_json stored = outside_json::parseOrDiscarded(outside_json::view(*content));
      if (stored.is_discarded()) throw std::runtime_error("la sesión guardada no es JSON válido");
      if (!stored.is_object()) throw std::runtime_error("la sesión guardada no es un objeto JSON");
      // The uid is assigned before "refreshToken" is checked, so a bad second value can leave a
      // lone uid. hasIdentity rejects that, and both parts are cleared before the sign-up.
      for (const char* key : {"uid", "refreshToken"}) {
        // An absent key reads as null, the same as a stored null. The conditional yields a
        // temporary, which the const reference keeps alive for the loop body.
        const ordered_json& value = stored.contains(key) ? stored.at(key) : ordered_json();
        if (!value.is_null() && !value.is_string()) {
          throw std::runtime_error(std::string("\"") + key + "\" no es un texto");
        }
        std::optional<QString> text;
        if (value.is_string()) text = QString::fromStdString(value.get<std::string>());
        (std::string_view(key) == "uid" ? s.uid : s.refreshToken) = text;
      }
    }
  } catch (...) {
    error = currentExceptionText();
  }
  // A session that cannot be read does not stop init: without a complete identity it goes on to
  // sign up, and a successful sign-up saves its own session.
  if (!error.isEmpty()) LocalLogService::log(RestAuthSession::kUnreadable, session.redact(error));

  // 2. A complete identity: the first getIdToken refreshes.
  if (s.hasIdentity()) {
    LocalLogService::log(RestAuthSession::kRestored + *s.uid);
    co_return;
  }
  // 3-6. A new anonymous identity.
  s.uid.reset();
  s.refreshToken.reset();
  auto signUpTask = runSharedSignUp(state);
  co_await std::move(signUpTask);
}

QCoro::Task<void> saveSessionOf(std::shared_ptr<State> state) {
  const State& s = *state;
  ordered_json content = ordered_json::object();
  // A missing part is written as JSON null, which initSession reads back as no value.
  content["uid"] = s.uid ? ordered_json(s.uid->toStdString()) : ordered_json();
  content["refreshToken"] = s.refreshToken ? ordered_json(s.refreshToken->toStdString()) : ordered_json();
  QString error;
  try {
    SecretStore store(s.config ? s.config->sessionFilePath : QString());
    // The text is built before the write suspends, so a reset during the write does not alter what
    // is stored.
    auto write = store.write(QByteArray::fromStdString(content.dump()));
    co_await std::move(write);
  } catch (...) {
    error = currentExceptionText();
  }
  if (!error.isEmpty()) LocalLogService::log(RestAuthSession::kSaveFailed, RestAuthSession(state).redact(error));
}

}  // namespace

RestAuthSession::RestAuthSession() : state_(std::make_shared<State>()) {}

// Makes another handle on the same State, not a copy of it; the coroutines use this to call the
// session's own methods.
RestAuthSession::RestAuthSession(std::shared_ptr<State> state) : state_(std::move(state)) {}

// The reset comes first so that answers still on their way for the old configuration are dropped
// and none of its tokens are used with the new one. The stored identity is loaded only by a later
// init.
void RestAuthSession::configure(RestAuthConfig config) {
  reset();
  state_->config = std::move(config);
}

// Clears memory only. The saved session stays in its store, so configuring the same path again and
// calling init can restore it. The network manager and the service calls are kept as well.
void RestAuthSession::reset() {
  State& s = *state_;
  s.generation += 1;
  s.config.reset();
  s.uid.reset();
  s.refreshToken.reset();
  s.idToken.reset();
  s.idTokenExpiry = QDateTime::fromSecsSinceEpoch(0);
}

bool RestAuthSession::isConfigured() const { return state_->config.has_value(); }

void RestAuthSession::setServiceCalls(ServiceCalls calls) { state_->calls = calls; }

std::optional<QString> RestAuthSession::uid() const { return state_->uid; }

bool RestAuthSession::hasIdentity() const { return state_->hasIdentity(); }

QDateTime RestAuthSession::idTokenExpiry() const { return state_->idTokenExpiry; }

QNetworkAccessManager* RestAuthSession::network() const { return state_->network(); }

QString RestAuthSession::sessionFile() const { return state_->config ? state_->config->sessionFilePath : QString(); }

QCoro::Task<void> RestAuthSession::init() const { return initSession(state_); }

QCoro::Task<bool> RestAuthSession::signUp() const { return runSharedSignUp(state_); }

QCoro::Task<std::optional<QString>> RestAuthSession::getIdToken() const { return idTokenOf(state_); }

// Sends a request even while the cached token is still good, and does not join a refresh started
// by getIdToken.
QCoro::Task<std::optional<QString>> RestAuthSession::refresh() const { return runRefresh(state_); }

QCoro::Task<void> RestAuthSession::saveSession() const { return saveSessionOf(state_); }

// Const although it changes the token, because the change is made in the shared State and every
// handle sees it.
void RestAuthSession::setIdToken(QString token, const ordered_json& lifetime) const {
  State& s = *state_;
  // The services send the lifetime as decimal text; read it from its text form.
  const QString text = lifetime.is_string() ? QString::fromStdString(lifetime.get<std::string>())
                       : lifetime.is_number_integer() || lifetime.is_number_unsigned()
                           ? QString::fromStdString(lifetime.dump())
                           : QString();
  bool ok = false;
  // "3600" and the JSON number 3600 both give 3600 seconds. A missing value, a fraction or other
  // text fails the conversion and takes the default lifetime.
  qint64 seconds = text.toLongLong(&ok);
  if (!ok) seconds = kDefaultLifetimeSeconds;
  s.idToken = token.isEmpty() ? std::nullopt : std::optional<QString>(std::move(token));
  // The margin makes the token expire early on this side, so it is renewed before the service
  // stops accepting it. A lifetime shorter than the margin gives a time already past, and the next
  // getIdToken refreshes.
  s.idTokenExpiry = s.clock().localNow().addSecs(seconds - kExpiryMarginSeconds);
}

QString RestAuthSession::redact(QString text) const {
  const State& s = *state_;
  const QString hidden = QStringLiteral("<oculto>");
  auto hide = [&](const QString& secret) {
    // Replacing an empty string would insert the mark between all characters of the text.
    if (secret.isEmpty()) return;
    text.replace(secret, hidden);
    // The key and the refresh token are sent percent-encoded, so an error text may quote that
    // form: a secret "a/b" is hidden as "a%2Fb" too.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    if (encoded != secret) text.replace(encoded, hidden);
  };
  if (s.config) hide(s.config->webApiKey);
  if (s.refreshToken) hide(*s.refreshToken);
  if (s.idToken) hide(*s.idToken);
  return text;
}
