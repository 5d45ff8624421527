#pragma once
// One payment of a sale as the payment dialog records it, carried unchanged
// through the checkout to the stored payment row.

#include <QString>
#include <optional>

// The method id of a credit sale's unpaid rest (and of the dialog's credit
// choice): never a payment method, never stored as a payment.
inline constexpr qint64 kCreditRestMethodId = -999;

struct PaymentEntry {
  std::optional<qint64> methodId;  // the dialog always sets it; the store refuses an entry without
  QString methodName;
  double amount = 0.0;                   // the part of the total paid with this method
  std::optional<double> receivedAmount;  // what was handed over; stored as the amount when none
  std::optional<double> changeGiven;     // stored as 0 when none

  bool isCreditRest() const { return methodId == kCreditRestMethodId; }

  friend bool operator==(const PaymentEntry&, const PaymentEntry&) = default;
};
