/*
 * Shows a one-button notice that the accumulated invoices are not available yet; the closing id is
 * ignored, and the task completes once the notice has been dismissed.
 */
#include "presentation/screens/fiscal_closure/accumulated_invoices/accumulated_invoice_dialog.h"

#include "presentation/widgets/common/app_dialog.h"

QCoro::Task<void> AccumulatedInvoiceDialog::show(Ref ref, qint64 closureId) {
  Q_UNUSED(closureId);
  AppDialog::Options o;
  o.title = QStringLiteral("Factura acumulada");
  o.message = QStringLiteral("Esta acción aún no está disponible.");
  o.confirmLabel = QStringLiteral("Entendido");
  o.cancelLabel = std::nullopt;
  o.icon = AppIcon::receiptLong;
  auto shown = AppDialog::confirm(ref, o);
  co_await std::move(shown);
}
