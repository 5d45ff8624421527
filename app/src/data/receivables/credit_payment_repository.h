#pragma once
// Payments received against the balance of credit invoices (the down payment
// of a credit sale and each later payment of a debt). Worker side: call only
// inside a unit of work.

#include "store/receivables/credit_payments_table.h"

#include <optional>
#include <vector>

class AppDatabase;

class CreditPaymentRepository {
public:
  explicit CreditPaymentRepository(AppDatabase& db) : db_(db) {}

  // One statement: no transaction of its own, so it joins the caller's.
  // Returns the new id.
  qint64 add(qint64 customerId, qint64 invoiceId, qint64 methodId, qint64 fiscalCloseId, double amount,
             std::optional<qint64> workShiftId, const QDateTime& date, const QString& note);
  // Every payment of the customer, newest date first.
  std::vector<CreditPayment> getByCustomerNewestFirst(qint64 customerId);

private:
  AppDatabase& db_;
};
