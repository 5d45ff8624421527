#pragma once
// Adding or withdrawing money per payment method. For now a notice: the
// count modals and the card already open it by this name.

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>

class AddWithdrawByMethodModal {
public:
  // `type` is "add" or "withdraw"; completes when the dialog closes.
  static QCoro::Task<void> show(Ref ref, qint64 closureId, QString type);
};
