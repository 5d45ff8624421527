#pragma once
// One payment of an invoice (one per payment method used).

#include <QDateTime>
#include <QString>
#include <optional>

struct PaymentModel {
  qint64 id = 0;
  qint64 invoiceId = 0;
  qint64 methodId = 0;
  double amount = 0.0;                   // part of the total paid with this method
  std::optional<double> receivedAmount;  // what the customer handed over
  std::optional<double> changeGiven;
  QDateTime date;
  std::optional<QString> note;

  friend bool operator==(const PaymentModel&, const PaymentModel&) = default;
};
