#pragma once
// The register day over a temp database with the virtual clock (the register
// tests' fixture), plus users and open shifts, the sign-in backend and a few
// helpers the close-flow tests share.

#include "../register/register_fixture.h"

#include "testsupport/seeds/register_day_seed.h"
#include "state/access/auth_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/work_shift_providers.h"

#include "support/event_loop.h"

#include <QMap>

namespace closeflow_test {

using register_test::RegisterTest;
using testing_support::runTask;

// Anyone signs in with any password; keys per user name.
class CloseFlowAuthBackend : public AuthBackend {
public:
  std::vector<UserModel> users;
  QMap<qint64, QStringList> keys;
  QCoro::Task<AuthResult> login(QString username, QString) override {
    for (const UserModel& u : users)
      if (u.username == username) co_return AuthResult::ok(u);
    co_return AuthResult::failure(QStringLiteral("Usuario o contraseña inválidos."));
  }
  QCoro::Task<std::vector<UserModel>> getAllUsers() override {
    std::vector<UserModel> copy = users;
    co_return copy;
  }
  QCoro::Task<QStringList> getEffectivePermissions(qint64 id) override {
    QStringList copy = keys.value(id);
    co_return copy;
  }
};

class CloseFlowTest : public RegisterTest {
protected:
  std::vector<ProviderOverride> moreOverrides() override {
    std::vector<ProviderOverride> o;
    o.push_back(authBackendProvider.overrideWith([](Ref&) { return std::make_unique<CloseFlowAuthBackend>(); }));
    return o;
  }

  // The register day; shifts as asked.
  RegisterDayIds seedDay(bool shifts) {
    const QDate day = clock_.localNow().date();
    const RegisterDayIds ids = runTask(db().transaction([day](AppDatabase& d) { return seedRegisterDay(d, day); }));
    general(QStringLiteral("enable_shifts = ") + (shifts ? QStringLiteral("1") : QStringLiteral("0")));
    return ids;
  }
  qint64 addUser(const QString& name) {
    return runTask(db().run([name](AppDatabase& d) {
      d.customUpdate(QStringLiteral("INSERT INTO users (username, password_hash) VALUES (?, 'x')"), {name},
                     {QStringLiteral("users")}, WriteKind::Insert);
      return d.customSelect(QStringLiteral("SELECT id FROM users WHERE username = ?"), {name})
          .front()
          .at(0)
          .toInteger();
    }));
  }
  qint64 openShift(qint64 closing, qint64 user, int hour, double opening) {
    const QDateTime start(clock_.localNow().date(), QTime(hour, 0));
    return runTask(db().run([=](AppDatabase& d) {
      d.customUpdate(QStringLiteral("INSERT INTO work_shifts (fiscal_closure_id, user_id, start_time, opening_amount,"
                                    " status) VALUES (?, ?, ?, ?, 'open')"),
                     {closing, user, SqlValue(start), opening}, {QStringLiteral("work_shifts")}, WriteKind::Insert);
      return d.customSelect(QStringLiteral("SELECT MAX(id) FROM work_shifts")).front().at(0).toInteger();
    }));
  }
  QString status(const QString& table, qint64 id) {
    return scalar(QStringLiteral("SELECT status FROM ") + table + QStringLiteral(" WHERE id = ?"), {id}).toText();
  }
  // A write that fails from now on.
  void failInserts(const QString& table, const QString& error) {
    sql(QStringLiteral("CREATE TRIGGER fail_%1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, '%2'); END")
            .arg(table, error));
  }
  // Signs in `name` (added to the backend) with `keys`.
  void signIn(qint64 id, const QString& name, QStringList keys = {}) {
    auto& backend = static_cast<CloseFlowAuthBackend&>(ref().read(authBackendProvider));
    UserModel u;
    u.id = id;
    u.username = name;
    u.isActive = true;
    backend.users.push_back(u);
    backend.keys.insert(id, std::move(keys));
    runTask(ref().read(authProvider).login(name, QStringLiteral("x")));
    port().user = SessionUser{id, name};
    container_->invalidate(currentWorkShiftProvider);
  }
  // Ready events, database replies and deferred deletes, a few rounds.
  void pump(int rounds = 6) {
    for (int i = 0; i < rounds; ++i) {
      settle();
      testing_support::drainEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // The virtual clock in 10 ms steps, ready events between them.
  void advance(qint64 ms) {
    for (qint64 done = 0; done < ms; done += 10) {
      clock_.advance(std::min<qint64>(10, ms - done));
      testing_support::drainEvents();
    }
    pump();
  }
  // Runs `task` on the virtual clock; its failure is thrown here.
  void driveTask(QCoro::Task<void> task) {
    drive([](QCoro::Task<void> t) -> QCoro::Task<int> {
      co_await std::move(t);
      co_return 0;
    }(std::move(task)));
  }
};

}  // namespace closeflow_test
