#pragma once
// The payments of the sales (declares payments and payment_methods; reads
// invoices). Worker side: call only inside a unit of work.

#include "domain/sale/payment_model.h"
#include "store/sale/payment_methods_table.h"
#include "store/sale/payments_table.h"

#include <QDateTime>
#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
template <class T>
class Watch;

// A payment with its method (the inner join leaves out payments without one).
struct PaymentWithMethod {
  Payment payment;
  PaymentMethod method;
};

class PaymentRepository {
public:
  explicit PaymentRepository(AppDatabase& db) : db_(db) {}

  // The payments of every invoice of the closure; no second query without invoices.
  std::vector<PaymentModel> getPaymentsByClosure(qint64 closureId);
  // The same for the invoices of a work shift.
  std::vector<PaymentModel> getPaymentsByWorkShift(qint64 workShiftId);
  std::vector<PaymentModel> getPaymentsByInvoice(qint64 invoiceId);
  std::vector<PaymentWithMethod> getPaymentsWithMethodsByInvoice(qint64 invoiceId);
  // Received defaults to the amount, change to 0.0.
  qint64 insertPayment(const PaymentModel& payment);
  void deletePaymentsByInvoice(qint64 invoiceId);
  // change_given of the newest payment dated after `since` (the query behind the watch).
  std::optional<double> getLastChangeGiven(const QDateTime& since);

  // UI thread: the change of the newest payment after `since`, re-read after
  // every commit that touches payments.
  static std::shared_ptr<Watch<std::optional<double>>> watchLastChangeGiven(AppDatabase& db, QDateTime since);

  static PaymentModel toModel(const Payment& row);

private:
  std::vector<PaymentModel> paymentsOfInvoices(const ColumnDecl& invoiceColumn, qint64 value);
  AppDatabase& db_;
};
