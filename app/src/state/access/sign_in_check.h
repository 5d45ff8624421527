#pragma once
// The sign-in check as the session runs it. Every attempt first waits 200 to
// 599 ms (drawn anew each time, through the injectable time source) on the UI
// thread, then AuthRepository::login runs in one unit on the worker.
//
//   AuthResult r = co_await SignInCheck(db).login(name, password);

#include "data/access/auth_repository.h"

#include <QCoro/QCoroTask>
#include <functional>

class AppDatabase;
class TimeSource;

class SignInCheck {
public:
  // Gives the extra wait in whole milliseconds, 0 to 399.
  using ExtraWait = std::function<int()>;

  explicit SignInCheck(AppDatabase& db);
  SignInCheck(AppDatabase& db, TimeSource& time, ExtraWait extraWait = {});

  QCoro::Task<AuthResult> login(QString username, QString password);

private:
  AppDatabase* db_;
  TimeSource* time_;
  ExtraWait extraWait_;
};
