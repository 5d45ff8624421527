#pragma once
// The accumulated invoices of a closing. For now a notice: the count modals
// already open it by this name.

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>

class AccumulatedInvoiceDialog {
public:
  static QCoro::Task<void> show(Ref ref, qint64 closureId);
};
