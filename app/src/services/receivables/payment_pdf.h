#pragma once
// The receipt of a payment on a credit sale ("abono"): two pages of one
// document, "*** COPIA LOCAL ***" and "*** COPIA CLIENTE ***", alike but for
// that first line and stamped with the same printing time. Always the PDF
// path, whatever printer is configured.
//
//   PaymentReceiptInput in;
//   in.currencySymbol = symbol; in.customerName = name; in.invoiceId = 12; …
//   co_await PaymentPrinterHelper::printPayment(PrintContext::of(screen, showRed), in, design);

#include "domain/printing/billing_preview_model.h"
#include "services/printing/layout/document.h"
#include "services/printing/print_context.h"
#include "services/printing/print_smart.h"

#include <QDateTime>

struct PaymentReceiptInput {
  QString currencySymbol;
  QString customerName;
  qint64 invoiceId = 0;
  QString paymentMethod;
  double remainingBalance = 0;  // previous balance less the amount paid (the caller's)
  double amountPaid = 0;
  double previousBalance = 0;
};

// A roll 57 mm wide for "58mm", 80 mm for "80mm", A4 for anything else
// (compared exactly); 10 pt margins.
doc::PageSpec paymentReceiptPageSpec(const QString& paperSize);

// `printedAt`: the printing time on both copies (invalid: now, local time).
doc::Document generatePaymentReceiptPdf(const PaymentReceiptInput& input, const BillingPreviewModel& design,
                                        QDateTime printedAt = {});

class PaymentPrinterHelper {
public:
  // Builds the receipt and hands it over; a failure to build it goes to the
  // console, one of the hand-off shows the screen's red message. Never fails.
  // Answers the hand-off's outcome (a Layout failure when it could not be built).
  static QCoro::Task<PrintOutcome> printPayment(PrintContext context, PaymentReceiptInput input,
                                                BillingPreviewModel design);
};

// The printer name handed over: none for "ninguna" and "sunmi" (trimmed, any case).
QString paymentPdfPrinterName(const QString& printerName);
