/*
 * Answers anonymous sign-up and token refresh from maps held in memory. Sign-up mints a uid with a
 * refresh token and an id token; refresh looks the refresh token up and issues another id token
 * for the same uid. Issued id tokens are remembered with their uid, so another service can turn a
 * request's bearer token back into its user through uidOfRequest.
 */
#include "support/fake_cloud/fake_identity_service.h"

#include <QUrlQuery>

namespace fake_cloud {

using nlohmann::ordered_json;

namespace {

HttpResponse identityError(int status, const char* message) {
  return HttpResponse::json({{"error", {{"code", status}, {"message", message}, {"errors", ordered_json::array()}}}},
                            status);
}

}  // namespace

void FakeIdentityService::attach(FakeCloudServer& server) {
  server.route(QString::fromLatin1(kSignUpPath), [this](const HttpRequest& request) { return signUp(request); });
  server.route(QString::fromLatin1(kTokenPath), [this](const HttpRequest& request) { return refresh(request); });
}

// With apiKey empty, a request passes with or without a key.
bool FakeIdentityService::keyAccepted(const HttpRequest& request) const {
  return apiKey.isEmpty() || request.queryValue(QStringLiteral("key")) == apiKey;
}

// Sign-up and refresh share the issued_ counter, so no id token repeats. Earlier tokens stay in
// the map and still resolve to their uid after a refresh.
QString FakeIdentityService::nextIdToken(const QString& uid) {
  lastIdToken_ = QStringLiteral("id-token-%1").arg(++issued_);
  idTokenUids_[lastIdToken_] = uid;
  return lastIdToken_;
}

QString FakeIdentityService::uidOfIdToken(const QString& idToken) const {
  auto found = idTokenUids_.find(idToken);
  return found == idTokenUids_.end() ? QString() : found->second;
}

QString FakeIdentityService::uidOfRequest(const HttpRequest& request) const {
  const QByteArray auth = request.header("Authorization");
  // The scheme is matched case-sensitively, and mid(7) drops the seven characters of "Bearer ".
  if (!auth.startsWith("Bearer ")) return {};
  return uidOfIdToken(QString::fromUtf8(auth.mid(7)));
}

HttpResponse FakeIdentityService::signUp(const HttpRequest& request) {
  // Counted before the checks, so a refused call uses up a number too: if the first call is
  // refused, the next accepted one yields uid-2 and refresh-2.
  ++signUps_;
  if (request.method != "POST") return identityError(400, "INVALID_REQUEST");
  if (!keyAccepted(request)) return identityError(400, "API key not valid. Please pass a valid API key.");
  const QString uid = QStringLiteral("uid-%1").arg(signUps_);
  lastRefreshToken_ = QStringLiteral("refresh-%1").arg(signUps_);
  refreshTokens_[lastRefreshToken_] = uid;
  ordered_json answer = {{"kind", "identitytoolkit#SignupNewUserResponse"},
                         {"idToken", nextIdToken(uid).toStdString()},
                         {"refreshToken", lastRefreshToken_.toStdString()},
                         {"localId", uid.toStdString()}};
  if (lifetime) answer["expiresIn"] = lifetime->toStdString();
  return HttpResponse::json(answer);
}

HttpResponse FakeIdentityService::refresh(const HttpRequest& request) {
  ++refreshes_;
  if (request.method != "POST") return identityError(400, "INVALID_REQUEST");
  if (!keyAccepted(request)) return identityError(400, "API key not valid. Please pass a valid API key.");
  const QUrlQuery form(QString::fromUtf8(request.body));
  if (form.queryItemValue(QStringLiteral("grant_type")) != QLatin1String("refresh_token")) {
    return identityError(400, "INVALID_GRANT_TYPE");
  }
  // Full decoding also turns escapes such as %25 back into characters, so the token matches its
  // key in the map.
  const QString token = form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded);
  auto known = refreshTokens_.find(token);
  if (known == refreshTokens_.end()) return identityError(400, "INVALID_REFRESH_TOKEN");
  // Copied before the erase below, which invalidates the iterator. After a rotation the old token
  // is answered with INVALID_REFRESH_TOKEN.
  const QString uid = known->second;
  QString next = token;
  if (rotateRefreshTokens) {
    next = QStringLiteral("refresh-rotated-%1").arg(refreshes_);
    refreshTokens_.erase(known);
    refreshTokens_[next] = uid;
  }
  lastRefreshToken_ = next;
  ordered_json answer = {{"access_token", "unused"},
                         {"token_type", "Bearer"},
                         {"id_token", nextIdToken(uid).toStdString()},
                         {"refresh_token", next.toStdString()},
                         {"user_id", uid.toStdString()}};
  if (lifetime) answer["expires_in"] = lifetime->toStdString();
  return HttpResponse::json(answer);
}

}  // namespace fake_cloud
