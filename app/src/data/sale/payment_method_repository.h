#pragma once
// The payment methods. Worker side: call only inside a unit of work.

#include "domain/sale/payment_method_model.h"

#include <vector>

class AppDatabase;

class PaymentMethodRepository {
public:
  explicit PaymentMethodRepository(AppDatabase& db) : db_(db) {}

  // Every method, active or not.
  std::vector<PaymentMethodModel> getAllMethods();
  // "Efectivo" (accepts change) and "Tarjeta", in one batch, only when the table is empty.
  void seedDefaultMethods();
  // The model's id is not used.
  qint64 addPaymentMethod(const PaymentMethodModel& method);
  // False when no row has the model's id (nothing is inserted).
  bool updatePaymentMethod(const PaymentMethodModel& method);

private:
  AppDatabase& db_;
};
