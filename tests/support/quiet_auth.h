#pragma once
// For tests that show shell pages without a database: the session's backend
// answers no users and refuses every sign-in, so the sidebar and the home
// page never reach the database.
//
//   ProviderContainer container_{std::vector<ProviderOverride>{testing_support::quietAuthBackend()}};

#include "state/access/auth_provider.h"

#include <memory>

namespace testing_support {

class QuietAuthBackend : public AuthBackend {
public:
  QCoro::Task<AuthResult> login(QString, QString) override {
    co_return AuthResult::failure(QStringLiteral("Usuario o contraseña inválidos."));
  }
  QCoro::Task<std::vector<UserModel>> getAllUsers() override { co_return std::vector<UserModel>{}; }
  QCoro::Task<QStringList> getEffectivePermissions(qint64) override { co_return QStringList{}; }
};

inline ProviderOverride quietAuthBackend() {
  return authBackendProvider.overrideWith([](Ref&) { return std::make_unique<QuietAuthBackend>(); });
}

}  // namespace testing_support
