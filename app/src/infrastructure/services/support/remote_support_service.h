#pragma once
// Remote assistance by the support team. For now: redeeming a temporary
// support-access code for the length of a support session.
//
//   qint64 minutes = co_await RemoteSupportService::redeemAccessCode(code);   // SupportException

#include <QCoro/QCoroTask>
#include <QString>

class RemoteSupportService {
 public:
  static constexpr qint64 kDefaultSessionMinutes = 60;
  // A session longer than a day is refused by clamping: timers cannot hold much more.
  static constexpr qint64 kMinSessionMinutes = 1;
  static constexpr qint64 kMaxSessionMinutes = 1440;
  static const QString kCodeNotVerified;  // "No se pudo verificar el código. …"

  // The session length in minutes granted for `code` (60 when the answer has
  // none), clamped to 1..1440. Fails only with SupportException.
  static QCoro::Task<qint64> redeemAccessCode(QString code);
};
