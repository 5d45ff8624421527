#pragma once
// Sign-in and shell tests: a virtual clock installed as the current time
// source, the test platform, a real database on a temp folder, and a fake
// sign-in backend whose users, passwords and keys a test sets.

#include "base/state/provider_container.h"
#include "base/time/virtual_time_source.h"
#include "store/engine/app_database.h"
#include "data/schema/app_database_migrations.h"
#include "services/log/local_log_service.h"
#include "state/shell/app_database_provider.h"
#include "state/access/auth_provider.h"
#include "support/async_test.h"
#include "support/event_loop.h"
#include "support/gate.h"
#include "support/scoped_clock.h"
#include "support/test_engine.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QThread>
#include <coroutine>
#include <gtest/gtest.h>
#include <memory>

namespace signin_test {

inline const QString kAdminPassword = QStringLiteral("482913");

inline UserModel user(qint64 id, QString name, bool active = true) {
  UserModel u;
  u.id = id;
  u.username = std::move(name);
  u.isActive = active;
  return u;
}

// Users, passwords and keys in memory; answers at once.
class FakeAuthBackend : public AuthBackend {
public:
  std::vector<UserModel> users;
  QMap<QString, QString> passwords;       // by user name
  QMap<qint64, QStringList> permissions;  // by user id
  QStringList loginCalls;

  void add(UserModel u, QString password, QStringList keys = {}) {
    passwords.insert(u.username, std::move(password));
    permissions.insert(u.id, std::move(keys));
    users.push_back(std::move(u));
  }

  QCoro::Task<AuthResult> login(QString username, QString password) override {
    loginCalls << username;
    for (const UserModel& u : users) {
      if (u.username.toLower() != username.trimmed().toLower()) continue;
      if (!u.isActive)
        co_return AuthResult::failure(QStringLiteral("Este usuario está inactivo. Contacte al administrador."));
      if (passwords.value(u.username) == password) co_return AuthResult::ok(u);
      break;
    }
    co_return AuthResult::failure(QStringLiteral("Usuario o contraseña inválidos."));
  }
  QCoro::Task<std::vector<UserModel>> getAllUsers() override {
    std::vector<UserModel> copy = users;  // GCC 12 moves from a member named in co_return
    co_return copy;
  }
  QCoro::Task<QStringList> getEffectivePermissions(qint64 userId) override { co_return permissions.value(userId); }
};

using testing_support::Gate;

// Every label text inside `w`, one per line.
inline QString findChildText(const QWidget* w) {
  QStringList texts;
  for (const QLabel* l : w->findChildren<QLabel*>()) texts << l->text();
  return texts.join(QLatin1Char('\n'));
}

class ShellTest : public ::testing::Test {
protected:
  ~ShellTest() override {
    drain();  // replies still on their way resume their coroutines
    container.reset();
    LocalLogService::stop();  // closed even when an assertion ended the test early
  }

  // The container over the fake backend and the temp database.
  Ref ref() {
    if (!container) {
      std::vector<ProviderOverride> o;
      o.push_back(authBackendProvider.overrideWith([this](Ref&) { return std::make_unique<Forward>(&backend); }));
      const QString docs = platform.documentsDir();
      o.push_back(appDatabaseProvider.overrideWith([docs](Ref&) {
        return std::make_unique<AppDatabase>(docs, AppDatabaseMigrations::migrationStrategy(kAdminPassword));
      }));
      for (ProviderOverride& more : moreOverrides()) o.push_back(std::move(more));
      container = std::make_unique<ProviderContainer>(std::move(o));
    }
    return container->ref();
  }

  // Further providers a derived fixture replaces.
  virtual std::vector<ProviderOverride> moreOverrides() { return {}; }

  // Processes the events that are ready (channel replies, database results).
  static void drain() { testing_support::drainEvents(); }
  // Runs the event loop until `pred` holds (real time limit).
  template <class P>
  static bool waitUntil(P pred, int realMs = 30000) {
    return testing_support::waitUntil(std::move(pred), realMs);
  }
  // Moves the virtual clock in steps, letting ready events run between them.
  void advance(qint64 ms, qint64 step = 50) {
    drain();
    while (ms > 0) {
      const qint64 s = std::min(ms, step);
      time.advance(s);
      ms -= s;
      drain();
    }
  }
  // Drives `task` to its end, moving the virtual clock whenever nothing else is ready.
  template <class T>
  T runVirtual(QCoro::Task<T> task, int realMs = 60000) {
    const auto running = testing_support::start<T>(std::move(task));
    pump(running->done, realMs);
    if (running->error) std::rethrow_exception(running->error);
    return std::move(*running->value);
  }
  void runVirtual(QCoro::Task<void> task, int realMs = 60000) {
    const auto running = testing_support::start(std::move(task));
    pump(running->done, realMs);
    if (running->error) std::rethrow_exception(running->error);
  }

  // The local log, opened on the test's documents folder.
  void openLog() {
    LocalLogService::stop();
    testing_support::runTask(
        LocalLogService::init(platform.documentsDir(), QStringLiteral("1.0.0"), QStringLiteral("1")));
  }
  QString logText() {
    QFile f(platform.documentsDir() + QStringLiteral("/pos_error_log.txt"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
  }

  testing_support::TestEngine platform;
  VirtualTimeSource time;
  testing_support::ScopedClock clock{time};  // the current time source until the fixture ends
  FakeAuthBackend backend;
  std::unique_ptr<ProviderContainer> container;

  AppDatabase& database() { return ref().read(appDatabaseProvider); }
  template <class F>
  auto run(F unit) {
    return testing_support::runTask(database().run(std::move(unit)));
  }

private:
  class Forward : public AuthBackend {
  public:
    explicit Forward(AuthBackend* to) : to_(to) {}
    QCoro::Task<AuthResult> login(QString u, QString p) override { return to_->login(u, p); }
    QCoro::Task<std::vector<UserModel>> getAllUsers() override { return to_->getAllUsers(); }
    QCoro::Task<QStringList> getEffectivePermissions(qint64 id) override { return to_->getEffectivePermissions(id); }

  private:
    AuthBackend* to_;
  };

  void pump(const bool& done, int realMs) {
    QElapsedTimer t;
    t.start();
    while (!done) {
      if (t.elapsed() > realMs) throw std::runtime_error("task did not finish");
      drain();
      if (done) break;
      // Give the database worker a moment before moving the clock.
      QThread::usleep(300);
      drain();
      if (done) break;
      if (time.pendingTimers() > 0) time.advanceToNext();
    }
  }
};

}  // namespace signin_test
