#pragma once
// Payment methods, straight through to the DAO. Worker side.

#include "domain/sale/payment_method_model.h"

#include <vector>

class AppDatabase;
class PaymentMethodDao;

class PaymentMethodRepository {
public:
  explicit PaymentMethodRepository(AppDatabase& db);
  std::vector<PaymentMethodModel> getAllMethods();
  qint64 addPaymentMethod(const PaymentMethodModel& method);
  bool updatePaymentMethod(const PaymentMethodModel& method);

private:
  PaymentMethodDao& dao_;
};
