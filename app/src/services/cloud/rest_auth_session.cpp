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

namespace {

struct Session {
  std::optional<RestAuthConfig> config;
  std::optional<QString> uid;
  std::optional<QString> refreshToken;
  std::optional<QString> idToken;
  QDateTime idTokenExpiry = QDateTime::fromSecsSinceEpoch(0);
  quint64 generation = 0;  // bumped by configure/reset, so a late answer of an old run is dropped
};

Session& session() {
  static Session s;
  return s;
}

SharedOperation<std::optional<QString>>& refreshInFlight() {
  static SharedOperation<std::optional<QString>> op;
  return op;
}

SharedOperation<bool>& signUpInFlight() {
  static SharedOperation<bool> op;
  return op;
}

TimeSource& sessionClock() {
  const auto& config = session().config;
  return config && config->time ? *config->time : TimeSource::current();
}

QNetworkAccessManager* authNetwork() {
  const auto& config = session().config;
  return config && config->network ? config->network : cloudNetworkManager();
}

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

ordered_json decodeObject(const QByteArray& body) {
  ordered_json answer = outside_json::parseOrDiscarded(outside_json::view(body));
  if (answer.is_discarded() || !answer.is_object()) {
    throw std::runtime_error("la respuesta no es un objeto JSON");
  }
  return answer;
}

QString endpoint(const QString& base, const char* path, const QString& key) {
  QString url = base;
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url + QLatin1String(path) + QString::fromLatin1(QUrl::toPercentEncoding(key));
}

QCoro::Task<bool> runSignUp() {
  Session& s = session();
  if (!s.config) co_return false;
  const quint64 generation = s.generation;
  QString error;
  try {
    HttpRequestData request;
    request.method = "POST";
    request.url = QUrl(endpoint(s.config->identityEndpoint, "/v1/accounts:signUp?key=", s.config->webApiKey));
    request.headers.emplaceBack("Content-Type", "application/json");
    request.body = R"({"returnSecureToken":true})";
    request.maxAnswerBytes = RestAuthSession::kMaxAnswerBytes;
    request.expectJson = true;
    auto send = sendHttpRequest(authNetwork(), std::move(request),
                                std::chrono::milliseconds(RestAuthSession::kRequestTimeoutMs), &sessionClock());
    const HttpResponseData response = co_await std::move(send);
    if (generation != session().generation) co_return false;
    const ordered_json answer = decodeObject(response.body);
    if (response.status != 200) {
      throw std::runtime_error(
          (QStringLiteral("signUp %1: ").arg(response.status) + errorMessage(answer)).toStdString());
    }
    const QString uid = jsonString(answer, "localId");
    const QString refreshToken = jsonString(answer, "refreshToken");
    if (uid.isEmpty() || refreshToken.isEmpty()) throw std::runtime_error("respuesta de signUp sin identidad");
    s.uid = uid;
    s.refreshToken = refreshToken;
    RestAuthSession::setIdToken(jsonString(answer, "idToken"), jsonMember(answer, "expiresIn"));
  } catch (...) {
    error = currentExceptionText();
  }
  if (!error.isEmpty()) {
    LocalLogService::log(RestAuthSession::kSignUpFailed, RestAuthSession::redact(error));
    co_return false;
  }
  auto save = RestAuthSession::saveSession();
  co_await std::move(save);
  LocalLogService::log(RestAuthSession::kCreated + session().uid.value_or(QString()));
  co_return true;
}

}  // namespace

void RestAuthSession::configure(RestAuthConfig config) {
  reset();
  session().config = std::move(config);
}

void RestAuthSession::reset() {
  Session& s = session();
  const quint64 generation = s.generation + 1;
  s = Session{};
  s.generation = generation;
}

bool RestAuthSession::isConfigured() { return session().config.has_value(); }

std::optional<QString> RestAuthSession::uid() { return session().uid; }

bool RestAuthSession::hasIdentity() { return session().uid.has_value() && session().refreshToken.has_value(); }

QDateTime RestAuthSession::idTokenExpiry() { return session().idTokenExpiry; }

QString RestAuthSession::sessionFile() { return session().config ? session().config->sessionFilePath : QString(); }

QCoro::Task<void> RestAuthSession::init() {
  noteServiceCall(QStringLiteral("RestAuthSession::init"));
  Session& s = session();
  if (!s.config) co_return;

  // 1. What the store holds; a failure keeps what was read before it.
  QString error;
  try {
    SecretStore store(sessionFile());
    auto read = store.read();
    const std::optional<QByteArray> content = co_await std::move(read);
    if (content) {
      // No parser message: it would quote the content it choked on.
      const ordered_json stored = outside_json::parseOrDiscarded(outside_json::view(*content));
      if (stored.is_discarded()) throw std::runtime_error("la sesión guardada no es JSON válido");
      if (!stored.is_object()) throw std::runtime_error("la sesión guardada no es un objeto JSON");
      for (const char* key : {"uid", "refreshToken"}) {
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
  if (!error.isEmpty()) LocalLogService::log(kUnreadable, redact(error));

  // 2. A complete identity: the first getIdToken refreshes.
  if (hasIdentity()) {
    LocalLogService::log(kRestored + *s.uid);
    co_return;
  }
  // 3-6. A new anonymous identity.
  s.uid.reset();
  s.refreshToken.reset();
  auto signUpTask = signUp();
  co_await std::move(signUpTask);
}

QCoro::Task<bool> RestAuthSession::signUp() {
  if (hasIdentity()) co_return true;
  if (!session().config) co_return false;
  auto task = signUpInFlight().run([] { return runSignUp(); });
  const bool ok = co_await std::move(task);
  co_return ok&& hasIdentity();
}

QCoro::Task<std::optional<QString>> RestAuthSession::getIdToken() {
  Session& s = session();
  if (!s.refreshToken) co_return std::nullopt;
  if (s.idToken && sessionClock().localNow() < s.idTokenExpiry) {
    std::optional<QString> token = s.idToken;
    co_return token;
  }
  auto task = refreshInFlight().run([] { return refresh(); });
  std::optional<QString> token = co_await std::move(task);
  co_return token;
}

QCoro::Task<std::optional<QString>> RestAuthSession::refresh() {
  Session& s = session();
  if (!s.config || !s.refreshToken) co_return std::nullopt;
  const quint64 generation = s.generation;
  QString error;
  bool rotated = false;
  try {
    HttpRequestData request;
    request.method = "POST";
    request.url = QUrl(endpoint(s.config->tokenEndpoint, "/v1/token?key=", s.config->webApiKey));
    request.headers.emplaceBack("Content-Type", "application/x-www-form-urlencoded");
    request.body = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(*s.refreshToken);
    request.maxAnswerBytes = kMaxAnswerBytes;
    request.expectJson = true;
    auto send = sendHttpRequest(authNetwork(), std::move(request), std::chrono::milliseconds(kRequestTimeoutMs),
                                &sessionClock());
    const HttpResponseData response = co_await std::move(send);
    if (generation != session().generation) co_return std::nullopt;
    const ordered_json answer = decodeObject(response.body);
    if (response.status != 200) {
      throw std::runtime_error(
          (QStringLiteral("token %1: ").arg(response.status) + errorMessage(answer)).toStdString());
    }
    const QString idToken = jsonString(answer, "id_token");
    if (idToken.isEmpty()) throw std::runtime_error("respuesta de token sin id_token");
    setIdToken(idToken, jsonMember(answer, "expires_in"));
    const QString next = jsonString(answer, "refresh_token");
    if (!next.isEmpty() && next != s.refreshToken) {
      s.refreshToken = next;
      rotated = true;
    }
  } catch (...) {
    error = currentExceptionText();
  }
  if (!error.isEmpty()) {
    LocalLogService::log(kRefreshFailed, redact(error));
    co_return std::nullopt;
  }
  std::optional<QString> token = s.idToken;
  if (rotated) {
    auto save = saveSession();
    co_await std::move(save);
  }
  co_return token;
}

void RestAuthSession::setIdToken(QString token, const ordered_json& lifetime) {
  Session& s = session();
  // The services send the lifetime as decimal text; read it from its text form.
  const QString text = lifetime.is_string() ? QString::fromStdString(lifetime.get<std::string>())
                       : lifetime.is_number_integer() || lifetime.is_number_unsigned()
                           ? QString::fromStdString(lifetime.dump())
                           : QString();
  bool ok = false;
  qint64 seconds = text.toLongLong(&ok);
  if (!ok) seconds = kDefaultLifetimeSeconds;
  s.idToken = token.isEmpty() ? std::nullopt : std::optional<QString>(std::move(token));
  s.idTokenExpiry = sessionClock().localNow().addSecs(seconds - kExpiryMarginSeconds);
}

QCoro::Task<void> RestAuthSession::saveSession() {
  const Session& s = session();
  ordered_json content = ordered_json::object();
  content["uid"] = s.uid ? ordered_json(s.uid->toStdString()) : ordered_json();
  content["refreshToken"] = s.refreshToken ? ordered_json(s.refreshToken->toStdString()) : ordered_json();
  QString error;
  try {
    SecretStore store(sessionFile());
    auto write = store.write(QByteArray::fromStdString(content.dump()));
    co_await std::move(write);
  } catch (...) {
    error = currentExceptionText();
  }
  if (!error.isEmpty()) LocalLogService::log(kSaveFailed, redact(error));
}

QString RestAuthSession::redact(QString text) {
  const Session& s = session();
  const QString hidden = QStringLiteral("<oculto>");
  auto hide = [&](const QString& secret) {
    if (secret.isEmpty()) return;
    text.replace(secret, hidden);
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    if (encoded != secret) text.replace(encoded, hidden);
  };
  if (s.config) hide(s.config->webApiKey);
  if (s.refreshToken) hide(*s.refreshToken);
  if (s.idToken) hide(*s.idToken);
  return text;
}
