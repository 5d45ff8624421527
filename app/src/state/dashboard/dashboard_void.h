#pragma once
// The void as the dashboard runs it, after its unlock and confirmation: the
// signed-in user's id, the invoice's payments dropped from the cache so its row
// reloads them, and a failure written to the local log and answered as the
// cashier's text ("Error: " + message) instead of escaping the tap.

#include "base/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class DashboardVoid {
public:
  static const char* const kLogFailed;  // "❌ Error al anular la venta #"

  // None on success, else the text of the red snack bar.
  static QCoro::Task<std::optional<QString>> run(Ref ref, qint64 invoiceId);
};
