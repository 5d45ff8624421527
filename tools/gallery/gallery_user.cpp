/*
 * Replaces the sign-in backend with one that knows a single user described by a text, then signs
 * that user in through the normal notifier. The override must be in the container before
 * signInGalleryUser() runs.
 */
#include "gallery_user.h"

#include "base/async/detach.h"
#include "base/state/provider_container.h"
#include "state/access/auth_provider.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

namespace {

struct UserSpec {
  QString name;
  QStringList keys;
};

// "ana:a,b" gives the name "ana" with keys "a" and "b"; "ana" alone gives no keys. Empty entries
// are dropped.
UserSpec parse(const QString& spec) {
  const qsizetype colon = spec.indexOf(QLatin1Char(':'));
  if (colon < 0) return {spec, {}};
  return {spec.left(colon), spec.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)};
}

class OneUserBackend : public AuthBackend {
public:
  explicit OneUserBackend(UserSpec spec) : spec_(std::move(spec)) {
    user_.id = 1;
    user_.username = spec_.name;
    user_.isActive = true;
  }
  QCoro::Task<AuthResult> login(QString, QString) override { co_return AuthResult::ok(user_); }
  QCoro::Task<std::vector<UserModel>> getAllUsers() override {
    std::vector<UserModel> users{user_};
    co_return users;
  }
  QCoro::Task<QStringList> getEffectivePermissions(qint64) override {
    QStringList keys = spec_.keys;
    co_return keys;
  }

private:
  UserSpec spec_;
  UserModel user_;
};

}  // namespace

ProviderOverride galleryUserBackend(const QString& spec) {
  return authBackendProvider.overrideWith([spec](Ref&) { return std::make_unique<OneUserBackend>(parse(spec)); });
}

bool signInGalleryUser(Ref ref, const QString& spec) {
  AuthNotifier& auth = ref.read(authProvider);
  // The login runs detached, so the loop below processes events until a user appears or three
  // seconds have passed.
  detach(auth.login(parse(spec).name, QStringLiteral("galeria")), QStringLiteral("gallery::signIn"));
  QElapsedTimer t;
  t.start();
  while (!auth.state().currentUser && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return auth.state().currentUser.has_value();
}
