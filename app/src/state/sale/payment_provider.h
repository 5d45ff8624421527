#pragma once
// Stored payments per invoice (loaded once per invoice and then served from
// memory) and the change given on the latest payment of the day.

#include "base/state/async_notifiers.h"
#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "domain/sale/payment_model.h"
#include "state/shell/data_access_providers.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <optional>

struct PaymentState {
  QMap<qint64, QList<PaymentModel>> paymentsByInvoice;
  std::optional<QString> error;

  // Both keep their values when not given: an error stays once set.
  PaymentState copyWith(std::optional<QMap<qint64, QList<PaymentModel>>> payments,
                        std::optional<QString> error = std::nullopt) const {
    return PaymentState{payments ? *payments : paymentsByInvoice, error ? error : this->error};
  }
};

class PaymentNotifier : public Notifier<PaymentState> {
public:
  explicit PaymentNotifier(DataAccess<PaymentRepository> repository)
      : Notifier(PaymentState{}), repository_(repository) {}

  // Nothing when the invoice is already held; never fails.
  QCoro::Task<void> loadPaymentsByInvoice(qint64 invoiceId);
  // Drops the invoice's entry (after a void deleted its payments), so the
  // next load reads them again.
  void forgetInvoice(qint64 invoiceId);

private:
  DataAccess<PaymentRepository> repository_;
};

extern const Provider<PaymentNotifier> paymentProvider;
// The change of the newest payment since today 00:00 (fixed when created), or none.
extern const AutoDisposeProvider<StreamNotifier<std::optional<double>>> lastChangeProvider;
