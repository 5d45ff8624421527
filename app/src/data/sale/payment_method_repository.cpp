#include "data/sale/payment_method_repository.h"

#include "store/engine/app_database.h"
#include "data/sale/payment_method_dao.h"

PaymentMethodRepository::PaymentMethodRepository(AppDatabase& db) : dao_(db.member<PaymentMethodDao>()) {}

std::vector<PaymentMethodModel> PaymentMethodRepository::getAllMethods() { return dao_.getAllMethods(); }

qint64 PaymentMethodRepository::addPaymentMethod(const PaymentMethodModel& method) {
  return dao_.insertPaymentMethod(method);
}

bool PaymentMethodRepository::updatePaymentMethod(const PaymentMethodModel& method) {
  return dao_.updatePaymentMethod(method);
}
