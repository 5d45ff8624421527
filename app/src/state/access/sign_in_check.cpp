/*
 * Holds every sign-in attempt back before the database is asked, so the wait is the same whatever
 * the outcome of the check.
 */
#include "state/access/sign_in_check.h"

#include "base/time/time_source.h"
#include "store/engine/app_database.h"
#include "state/shell/data_access_providers.h"

#include <QRandomGenerator>
#include <algorithm>

namespace {
// The upper bound is excluded, so this draws 0 to 399.
int randomExtraWait() { return int(QRandomGenerator::system()->bounded(400)); }
}  // namespace

SignInCheck::SignInCheck(AppDatabase& db) : SignInCheck(db, TimeSource::current()) {}

SignInCheck::SignInCheck(AppDatabase& db, TimeSource& time, ExtraWait extraWait)
    : db_(&db), time_(&time), extraWait_(extraWait ? std::move(extraWait) : ExtraWait(randomExtraWait)) {}

QCoro::Task<AuthResult> SignInCheck::login(QString username, QString password) {
  // Keeps an injected wait in range: 1000 becomes 399 (599 ms in all), -5 becomes 0 (200 ms).
  const int extra = std::clamp(extraWait_(), 0, 399);
  QCoro::Task<void> wait = time_->sleep(200 + extra);
  co_await std::move(wait);
  auto check = DataAccess<AuthRepository>(*db_).run(
      [username, password](AuthRepository& users) { return users.login(username, password); });
  AuthResult result = co_await std::move(check);
  co_return result;
}
