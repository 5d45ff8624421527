#pragma once
// One deposit ("add", positive) or withdrawal ("withdraw", negative) of the register.

#include <QDateTime>
#include <QString>
#include <optional>

struct CashMovementModel {
  qint64 id = 0;
  qint64 closureId = 0;
  std::optional<qint64> methodId;
  QString methodName;  // "Desconocido" without a method or for a method that no longer exists
  double amount = 0.0;
  QString type;
  std::optional<QString> description;
  qint64 userId = 0;  // 0 for a row stored without a user
  QDateTime date;
  std::optional<qint64> workShiftId;
  bool personalExpense = false;

  friend bool operator==(const CashMovementModel&, const CashMovementModel&) = default;
};
