#include "data/sale/payment_repository.h"

#include "store/engine/app_database.h"
#include "data/sale/payment_dao.h"

PaymentRepository::PaymentRepository(AppDatabase& db) : dao_(db.member<PaymentDao>()) {}

std::vector<PaymentModel> PaymentRepository::getPaymentsByInvoice(qint64 invoiceId) {
  return dao_.getPaymentsByInvoice(invoiceId);
}
