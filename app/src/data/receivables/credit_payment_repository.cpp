/*
 * Inserts payments made against credit invoices and lists those of one customer, each with a
 * single statement on the caller's database.
 */
#include "data/receivables/credit_payment_repository.h"

#include "store/engine/app_database.h"
#include "store/engine/database_records.h"

qint64 CreditPaymentRepository::add(qint64 customerId, qint64 invoiceId, qint64 methodId, qint64 fiscalCloseId,
                                    double amount, std::optional<qint64> workShiftId, const QDateTime& date,
                                    const QString& note) {
  // A payment made without a work shift is stored with NULL there, while the date and note are
  // always written as given, even an empty note.
  return db_.insert(CreditPaymentsCompanion::insert(customerId, invoiceId, methodId, fiscalCloseId, amount, {},
                                                    Value<qint64>::fromOptional(workShiftId), Value<QDateTime>(date),
                                                    Value<QString>(note)));
}

std::vector<CreditPayment> CreditPaymentRepository::getByCustomerNewestFirst(qint64 customerId) {
  return db_.selectFrom<CreditPayment>()
      .where(Where::eq(CreditPaymentsTable::customerId(), customerId))
      .orderBy(CreditPaymentsTable::date(), true)
      .get();
}
