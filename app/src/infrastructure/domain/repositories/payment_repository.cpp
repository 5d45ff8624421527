/*
 * Returns an invoice's payments exactly as the DAO delivers them; the DAO is picked from the
 * database at construction.
 */
#include "infrastructure/domain/repositories/payment_repository.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/payment_dao.h"

PaymentRepository::PaymentRepository(AppDatabase& db) : dao_(db.member<PaymentDao>()) {}

std::vector<PaymentModel> PaymentRepository::getPaymentsByInvoice(qint64 invoiceId) {
  return dao_.getPaymentsByInvoice(invoiceId);
}
