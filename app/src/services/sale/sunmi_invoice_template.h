#pragma once
// One invoice as text lines and column rows on the Sunmi built-in printer.
// Called only after SunmiPrinterService::initPrinter answered true. Catches
// nothing: the first failing printer operation ends the ticket and reaches the
// caller, which prints the PDF instead (a failure while ending the ticket is
// only logged by finishAndCut).
//
// Items are records whose name is "prod" or "name" ("Producto" when neither),
// quantity "cant" or "quantity" (1), unit price "precio" or "price" (0), and
// "total" (quantity × price when missing).

#include "domain/printing/billing_preview_model.h"
#include "domain/sale/invoice_model.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <vector>

class SunmiInvoiceTemplate {
public:
  static QCoro::Task<void> printInvoice(QString currencySymbol, InvoiceModel invoice,
                                        std::vector<nlohmann::ordered_json> items, BillingPreviewModel design,
                                        std::vector<nlohmann::ordered_json> payments);

  // "Efectivo" for none, else each "method" ("N/A" when missing) joined with " + ".
  static QString paymentMethodsString(const std::vector<nlohmann::ordered_json>& payments);
};
