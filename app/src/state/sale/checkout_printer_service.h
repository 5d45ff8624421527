#pragma once
// The receipt of a sale the checkout has just committed: decides whether to
// print, reloads the stored invoice and items, and hands them to the invoice
// printer. A failure here never touches the sale.

#include "base/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

class PaymentMethodNotifier;

class CheckoutPrinterService {
public:
  // "printReceipt" in the dialog result decides when present, else the
  // billing settings' automatic printing. Never fails.
  static QCoro::Task<void> handleAutoPrint(QPointer<QObject> view, QString customerName, qint64 invoiceId,
                                           QVariantMap result, Ref ref);

  // The dialog's payment entries as {"method", "amount"} records: the method's
  // name by id, else the entry's own "methodName" (the unpaid rest of a credit
  // sale prints as "Crédito / Cuenta por Cobrar"), else "Efectivo".
  static QVariantList paymentRecords(const QVariantList& entries, const PaymentMethodNotifier& methods);
};
