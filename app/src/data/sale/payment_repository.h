#pragma once
// Payments of an invoice. Worker side: call only inside a unit of work.

#include "domain/sale/payment_model.h"

#include <vector>

class AppDatabase;
class PaymentDao;

class PaymentRepository {
public:
  explicit PaymentRepository(AppDatabase& db);
  std::vector<PaymentModel> getPaymentsByInvoice(qint64 invoiceId);

private:
  PaymentDao& dao_;
};
