#pragma once
// What the payment dialog of a sale answers: not confirmed (cancelled or
// closed) with nothing else, or the confirmed payments for the checkout.

#include "domain/sale/payment_entry.h"

#include <QList>
#include <optional>

struct PaymentDialogResult {
  bool confirmed = false;
  QList<PaymentEntry> payments;  // in order; a credit sale's unpaid rest last
  double totalChange = 0.0;
  std::optional<bool> printReceipt;  // none: the billing settings decide
  std::optional<qint64> customerId;  // a credit sale's customer only

  friend bool operator==(const PaymentDialogResult&, const PaymentDialogResult&) = default;
};
