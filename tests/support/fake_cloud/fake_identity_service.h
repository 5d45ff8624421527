#pragma once
// The identity service's two REST endpoints: anonymous sign-up
// ("/v1/accounts:signUp") and token refresh ("/v1/token"), with call
// counters, a set lifetime and optional refresh-token rotation.

#include <QString>
#include <map>
#include <optional>

#include "support/fake_cloud/fake_cloud_server.h"

namespace fake_cloud {

class FakeIdentityService : public FakeCloudServer::Service {
public:
  static constexpr const char* kSignUpPath = "/v1/accounts:signUp";
  static constexpr const char* kTokenPath = "/v1/token";

  void attach(FakeCloudServer& server) override;

  // Answered as "expiresIn"/"expires_in"; none leaves the member out.
  std::optional<QString> lifetime = QStringLiteral("3600");
  // Each refresh hands out a new refresh token.
  bool rotateRefreshTokens = false;
  // When set, a request with another "key" gets 400 API_KEY_INVALID.
  QString apiKey;

  int signUpCount() const { return signUps_; }
  int refreshCount() const { return refreshes_; }
  const QString& lastIdToken() const { return lastIdToken_; }
  const QString& lastRefreshToken() const { return lastRefreshToken_; }
  // Registers a refresh token (as if signed up earlier) for `uid`.
  void addRefreshToken(const QString& refreshToken, const QString& uid) { refreshTokens_[refreshToken] = uid; }
  // The user an id token was issued to; empty for an unknown token.
  QString uidOfIdToken(const QString& idToken) const;
  // The user behind a request's "Authorization: Bearer …"; empty without one.
  QString uidOfRequest(const HttpRequest& request) const;

private:
  HttpResponse signUp(const HttpRequest& request);
  HttpResponse refresh(const HttpRequest& request);
  bool keyAccepted(const HttpRequest& request) const;
  QString nextIdToken(const QString& uid);

  int signUps_ = 0;
  int refreshes_ = 0;
  int issued_ = 0;
  QString lastIdToken_;
  QString lastRefreshToken_;
  std::map<QString, QString> refreshTokens_;  // refresh token → uid
  std::map<QString, QString> idTokenUids_;    // id token → uid
};

}  // namespace fake_cloud
