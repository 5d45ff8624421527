#pragma once
// The receipt of a sale the checkout has just committed: decides whether to
// print, reloads the stored invoice and items, and hands them to the invoice
// printer. A failure here never touches the sale.

#include "base/state/provider_container.h"
#include "domain/sale/payment_dialog_result.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>

class PaymentMethodNotifier;

class CheckoutPrinterService {
public:
  // The dialog result's printReceipt decides when set, else the billing
  // settings' automatic printing. Never fails.
  static QCoro::Task<void> handleAutoPrint(QPointer<QObject> view, QString customerName, qint64 invoiceId,
                                           PaymentDialogResult result, Ref ref);

  // The dialog's payment entries as {"method", "amount"} records: the method's
  // name by id, else the entry's own method name (the unpaid rest of a credit
  // sale prints as "Crédito / Cuenta por Cobrar"), else "Efectivo".
  static QVariantList paymentRecords(const QList<PaymentEntry>& entries, const PaymentMethodNotifier& methods);
};
