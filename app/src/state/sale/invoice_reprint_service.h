#pragma once
// Prints a stored sale again, as the receipt after checkout printed it: the
// invoice, its items and its payments read from the database (a reprint never
// depends on what a screen has loaded), an unknown method as "Desconocido",
// and the unpaid rest of a credit sale as its own line.
//
//   co_await InvoiceReprintService::reprint(view, invoiceId, ref, showRed);

#include "base/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <vector>

struct InvoiceItemNameRow;
struct InvoiceModel;
struct PaymentMethodModel;
struct PaymentModel;

class InvoiceReprintService {
public:
  static const char* const kNoBillingSettings;  // "No hay configuración de facturación."
  static const char* const kNoPrintDesign;      // "No hay configuración visual de factura."
  static const char* const kNoInvoice;          // "No se encontró la factura."
  static const char* const kCreditLine;         // "Crédito / Cuenta por Cobrar"

  // Never fails: every refusal and failure goes to `showError`.
  static QCoro::Task<void> reprint(QPointer<QObject> view, qint64 invoiceId, Ref ref,
                                   std::function<void(QString)> showError);

  // {"name", "quantity", "price", "total"} per item, in order.
  static QVariantList itemRecords(const std::vector<InvoiceItemNameRow>& rows);
  // {"method", "amount"} per payment, then the credit line when the invoice
  // is a credit sale with a balance above 0.
  static QVariantList paymentRecords(const InvoiceModel& invoice, const std::vector<PaymentModel>& payments,
                                     const std::vector<PaymentMethodModel>& methods);
};
