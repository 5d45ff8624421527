/*
 * Gets an invoice onto paper by trying the built-in printer first, if it is chosen, and a PDF
 * after that. printInvoice turns exceptions from the ticket and from building the PDF into text,
 * logs them and tells how it ended in InvoicePrintResult. invoiceItemRecords and
 * invoicePaymentRecords make the JSON records that both ways read, so a key renamed here must
 * change in the readers too. warmUp is meant to run ahead of the first print.
 */
#include "services/sale/billing_printer_helper.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/platform/printer_list.h"
#include "base/time/time_source.h"
#include "domain/sale/payment_method_model.h"
#include "domain/sale/payment_model.h"
#include "data/sale/invoice_item_dao.h"
#include "services/log/local_log_service.h"
#include "services/printing/layout/document_layout.h"
#include "services/printing/print_hand_off.h"
#include "services/printing/sunmi_printer_service.h"
#include "services/sale/sunmi_invoice_template.h"

#include <nlohmann/json.hpp>

namespace {

// Console and local log.
void say(const QString& line) {
  Console::print(line);
  LocalLogService::log(line);
}

void sayFailure(const QString& line, const QString& error) {
  Console::print(line + error);
  LocalLogService::log(line + error, error);
}

}  // namespace

QString billingPdfPrinterName(const QString& printerName) {
  return printerName == u"Ninguna" || printerName == u"Sunmi" ? QString() : printerName;
}

// Parameters are taken by value because the coroutine can outlive the calling expression:
// references to temporaries would dangle after a suspension.
QCoro::Task<InvoicePrintResult> BillingPrinterHelper::printInvoice(PrintContext context, QString currencySymbol,
                                                                   InvoiceModel invoice, PrintRecords items,
                                                                   PrintRecords payments, BillingPreviewModel design,
                                                                   BillingSettingsModel settings) {
  InvoicePrintResult result;
  if (settings.printerName == u"Sunmi") {
    say(QStringLiteral("🚀 [Print] Intentando impresión nativa Sunmi..."));
    std::optional<QString> failure;
    // Becomes true after the whole ticket has been awaited, so an exception at any step, even the
    // final cut, leads on to the PDF.
    bool printed = false;
    try {
      const bool connected = co_await SunmiPrinterService::initPrinter();
      if (connected) {
        co_await SunmiInvoiceTemplate::printInvoice(currencySymbol, invoice, items, design, payments);
        printed = true;
      } else {
        say(QStringLiteral("⚠️ [Print] Hardware Sunmi no detectado. Pasando a Plan B (PDF)."));
      }
    } catch (...) {
      failure = currentExceptionText();
    }
    if (printed) {
      say(QStringLiteral("✅ [Print] Impresión Sunmi exitosa. El ticket ya salió."));
      result.route = InvoicePrintResult::Route::Sunmi;
      co_return result;
    }
    if (failure) sayFailure(QStringLiteral("⚠️ [Print] Falló Sunmi: "), *failure);
  }

  // Filled once for both attempts; the document itself is built anew each time, because the
  // hand-off takes it by move.
  BillingPdfInput input;
  input.currencySymbol = currencySymbol;
  input.invoice = invoice;
  input.items = items;
  input.payments = payments;
  const QString printerName = billingPdfPrinterName(settings.printerName);
  for (int attempt = 1; attempt <= kPdfAttempts; ++attempt) {
    // Set before the work, so an attempt whose document could not be built counts too.
    result.pdfAttempts = attempt;
    if (attempt > 1) {
      say(QStringLiteral("🔄 [Print] Reintentando impresión PDF (Intento #%1)...").arg(attempt));
      // The pause comes before the second attempt and not after it: fail, wait 1,500 ms, try
      // again, give up.
      co_await TimeSource::current().sleep(kRetryDelayMs);
    }
    QString error;
    QString kept;  // this attempt's PDF, when the viewer failed on it
    // Stays empty when building throws; the hand-off is then skipped and the exception's text
    // becomes this attempt's error.
    std::optional<doc::Document> document;
    try {
      document = generateBillingPreviewPdf(design, input);
    } catch (...) {
      error = currentExceptionText();
    }
    if (document) {
      // The helper reports the last failure itself, so the hand-off shows nothing.
      result.outcome = co_await handOffPdf(std::move(*document), context, {}, printerName, false);
      if (result.outcome.handedOver()) {
        result.route = InvoicePrintResult::Route::Pdf;
        co_return result;
      }
      error = result.outcome.error;
      kept = result.outcome.keptFile();
    }
    // Each failed attempt is logged, but the user is shown an error once, after the last.
    sayFailure(QStringLiteral("❌ [Print] Falló intento #%1: ").arg(attempt), error);
    result.error = error;
    if (attempt == kPdfAttempts) context.showError(QStringLiteral("Error impresión: ") + error, kept);
  }
  // The outcome is that of the last hand-off made: if the second build threw, it is still the
  // first attempt's, while the error is the second's.
  result.route = InvoicePrintResult::Route::Failed;
  co_return result;
}

void BillingPrinterHelper::loadDocumentFonts() {
  InvoiceModel empty;
  empty.id = 0;
  empty.date = TimeSource::current().localNow();
  empty.tax = 0.0;
  empty.customerName = QString();
  empty.userName = QString();
  BillingPdfInput input;
  input.invoice = empty;
  // Laying it out loads and measures the document fonts once.
  const doc::LaidOutDocument laid =
      doc::layoutDocument(generateBillingPreviewPdf(BillingPreviewModel::defaults(), input));
  Q_UNUSED(laid);
}

QCoro::Task<void> BillingPrinterHelper::warmUp() {
  Console::print(QStringLiteral("🔥 [PrinterWarmUp] Despertando sistema de impresión..."));
  std::optional<QString> failure;
  try {
    // Asked for its effect alone; the list is dropped. If this throws, the fonts are not loaded
    // either, as both share one try.
    const QList<SystemPrinter> printers = co_await PrinterList().listPrinters();
    Q_UNUSED(printers);
    Console::print(QStringLiteral("✅ [PrinterWarmUp] Drivers despiertos."));
    loadDocumentFonts();
    Console::print(QStringLiteral("✅ [PrinterWarmUp] Fuentes PDF cargadas."));
  } catch (...) {
    failure = currentExceptionText();
  }
  if (failure) sayFailure(QStringLiteral("⚠️ [PrinterWarmUp] Error no crítico: "), *failure);
}

PrintRecords invoiceItemRecords(const std::vector<InvoiceItemNameRow>& rows) {
  PrintRecords out;
  out.reserve(rows.size());
  for (const InvoiceItemNameRow& row : rows) {
    PrintRecord r = PrintRecord::object();
    // toStdString gives UTF-8, the encoding the JSON library expects in its strings.
    r["name"] = row.name.toStdString();
    r["quantity"] = row.quantity;
    r["price"] = row.price;
    r["total"] = row.total;
    out.push_back(std::move(r));
  }
  return out;
}

PrintRecords invoicePaymentRecords(const std::vector<PaymentModel>& payments,
                                   const std::vector<PaymentMethodModel>& methods) {
  PrintRecords out;
  out.reserve(payments.size());
  for (const PaymentModel& p : payments) {
    PrintRecord r = PrintRecord::object();
    // No match leaves "method" out, which billingPaymentMethods prints as "N/A"; with repeated ids
    // the last match wins.
    for (const PaymentMethodModel& m : methods)
      if (m.id == p.methodId) r["method"] = m.name.toStdString();
    r["amount"] = p.amount;
    out.push_back(std::move(r));
  }
  return out;
}
