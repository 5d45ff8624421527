#pragma once
// The payment methods offered at the counter. The first read seeds "Efectivo"
// and "Tarjeta" into an empty table and loads the list.

#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "domain/sale/payment_method_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

#include "state/shell/data_access_providers.h"

struct PaymentMethodState {
  QList<PaymentMethodModel> methods;  // every stored method, in stored order
  bool isLoading = false;
  std::optional<QString> error;

  // `error` always takes the given value, so a change without one clears it.
  PaymentMethodState copyWith(std::optional<QList<PaymentMethodModel>> methods, std::optional<bool> isLoading,
                              std::optional<QString> error) const {
    return PaymentMethodState{methods ? *methods : this->methods, isLoading ? *isLoading : this->isLoading,
                              std::move(error)};
  }
};

class PaymentMethodNotifier : public Notifier<PaymentMethodState> {
public:
  explicit PaymentMethodNotifier(DataAccess<PaymentMethodRepository> repository);

  // Never fails: a failure goes into `error` and the old list stays.
  QCoro::Task<void> loadMethods();
  // Storage failures reach the caller (without a reload).
  QCoro::Task<void> addMethod(PaymentMethodModel method);
  QCoro::Task<void> updateMethod(PaymentMethodModel method);

  // The name of the method with that id, or none.
  std::optional<QString> nameOf(qint64 methodId) const;

private:
  QCoro::Task<void> initialize();

  DataAccess<PaymentMethodRepository> repository_;
};

extern const Provider<PaymentMethodNotifier> paymentMethodProvider;
