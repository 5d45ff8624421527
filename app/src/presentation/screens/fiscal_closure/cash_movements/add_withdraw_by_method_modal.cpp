/*
 * Shows a one-button notice that the action is not available yet; `type` decides just the title,
 * where "add" gives "Agregar dinero" and anything else gives "Retirar dinero".
 */
#include "presentation/screens/fiscal_closure/cash_movements/add_withdraw_by_method_modal.h"

#include "presentation/widgets/common/app_dialog.h"

QCoro::Task<void> AddWithdrawByMethodModal::show(Ref ref, qint64 closureId, QString type) {
  Q_UNUSED(closureId);
  AppDialog::Options o;
  o.title = type == QLatin1String("add") ? QStringLiteral("Agregar dinero") : QStringLiteral("Retirar dinero");
  o.message = QStringLiteral("Esta acción aún no está disponible.");
  o.confirmLabel = QStringLiteral("Entendido");
  o.cancelLabel = std::nullopt;
  o.icon = AppIcon::payments;
  auto shown = AppDialog::confirm(ref, o);
  co_await std::move(shown);
}
