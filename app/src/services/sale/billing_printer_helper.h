#pragma once
// Prints the invoice of a stored sale: on the Sunmi built-in printer when the
// billing printer is "Sunmi" (compared exactly) and it connects, else, or when
// the ticket fails, as a PDF handed to the system's viewer (two attempts,
// 1,500 ms apart). Never fails its caller: a sale or a reprint is never undone
// by printing.
//
//   co_await BillingPrinterHelper::printInvoice(PrintContext::of(screen, showRed), symbol, invoice,
//                                               invoiceItemRecords(rows), invoicePaymentRecords(payments, methods),
//                                               design, billingSettings);

#include "domain/settings/billing_settings_model.h"
#include "services/sale/billing_pdf.h"
#include "services/printing/print_context.h"
#include "services/printing/print_smart.h"

#include <QCoro/QCoroTask>

struct InvoiceItemNameRow;
struct PaymentMethodModel;
struct PaymentModel;

// How a print ended; callers may ignore it.
struct InvoicePrintResult {
  enum class Route { Sunmi, Pdf, Failed };
  Route route = Route::Failed;
  int pdfAttempts = 0;   // PDF attempts made (0 when the Sunmi ticket came out)
  QString error;         // the last failure, for Failed
  PrintOutcome outcome;  // the last hand-off's
};

class BillingPrinterHelper {
public:
  static constexpr int kPdfAttempts = 2;
  static constexpr qint64 kRetryDelayMs = 1500;

  static QCoro::Task<InvoicePrintResult> printInvoice(PrintContext context, QString currencySymbol,
                                                      InvoiceModel invoice, PrintRecords items, PrintRecords payments,
                                                      BillingPreviewModel design, BillingSettingsModel settings);

  // Asks for the printer list and lays out an empty invoice once, so the first
  // sale's print does not pay for it. Never fails.
  static QCoro::Task<void> warmUp();
  // The warm-up's second half on its own: lays out an empty receipt, which
  // loads and measures the document fonts. Throws what the layout throws.
  static void loadDocumentFonts();
};

// The printer name handed to the PDF path: none for "Ninguna" and "Sunmi".
QString billingPdfPrinterName(const QString& printerName);

// Records of the invoice's lines and payments as the documents read them.
PrintRecords invoiceItemRecords(const std::vector<InvoiceItemNameRow>& rows);
// Each payment's method name from `methods` ("N/A" for an unknown method).
PrintRecords invoicePaymentRecords(const std::vector<PaymentModel>& payments,
                                   const std::vector<PaymentMethodModel>& methods);
