/*
 * Reads, seeds, adds and replaces payment methods, mapping between table rows and
 * PaymentMethodModel.
 */
#include "data/sale/payment_method_repository.h"

#include "domain/sale/payment_method_kind.h"
#include "store/engine/database_records.h"
#include "store/sale/payment_methods_table.h"

std::vector<PaymentMethodModel> PaymentMethodRepository::getAllMethods() {
  std::vector<PaymentMethodModel> out;
  for (const PaymentMethod& m : db_.selectFrom<PaymentMethod>().get())
    out.push_back(PaymentMethodModel{m.id, m.name, m.isActive, m.acceptsChange});
  return out;
}

void PaymentMethodRepository::seedDefaultMethods() {
  // One row of any kind stops the seeding, so repeated calls add no duplicates and a deactivated
  // method does not bring the defaults back.
  if (!db_.selectFrom<PaymentMethod>().get().empty()) return;
  db_.insertAll(std::vector<PaymentMethodsCompanion>{
      PaymentMethodsCompanion::insert(QString(kCashMethodName), {}, true, true),
      PaymentMethodsCompanion::insert(QString(kCardMethodName), {}, true, false),
  });
}

qint64 PaymentMethodRepository::addPaymentMethod(const PaymentMethodModel& method) {
  return db_.insert(PaymentMethodsCompanion::insert(method.name, {}, method.isActive, method.acceptsChange));
}

bool PaymentMethodRepository::updatePaymentMethod(const PaymentMethodModel& method) {
  // All the fields are written, not just changed ones, so the model must carry the current value
  // of each.
  return db_.replace(PaymentMethodsCompanion::insert(method.name, method.id, method.isActive, method.acceptsChange));
}
