/*
 * Prints one closing in at most two attempts: the Sunmi ticket when the settings name that
 * printer, then a PDF built by generateClosingPreviewPdf and passed to handOffPdf. A finished
 * ticket ends the run; a printer that does not connect and a ticket that throws both fall through
 * to the PDF. The result starts as Failed and changes to another route only once that route has
 * finished.
 */
#include "services/register/closing_printer_helper.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "services/log/local_log_service.h"
#include "services/sale/billing_printer_helper.h"
#include "services/register/closing_pdf.h"
#include "services/printing/print_hand_off.h"
#include "services/printing/sunmi_printer_service.h"
#include "services/register/sunmi_closure_template.h"

// Uses the billing rule, so a stored printer name means the same for closings, movement vouchers
// and bills.
QString closingPdfPrinterName(const QString& printerName) { return billingPdfPrinterName(printerName); }

QCoro::Task<ClosingPrintResult> ClosingPrinterHelper::printClosing(PrintContext context, ClosingReport data,
                                                                   ClosingPreviewModel settings) {
  ClosingPrintResult result;
  if (settings.printerName == u"Sunmi") {
    Console::print(QStringLiteral("🚀 [Print Closing] Intentando impresión nativa Sunmi..."));
    // Stays empty when the printer merely did not connect, so the failure line further down prints
    // only after an exception.
    std::optional<QString> failure;
    bool printed = false;
    try {
      QCoro::Task<bool> connect = SunmiPrinterService::initPrinter();
      const bool connected = co_await std::move(connect);
      if (connected) {
        QCoro::Task<void> ticket = SunmiClosureTemplate::printClosure(data, settings);
        co_await std::move(ticket);
        // Set only after the whole ticket has been awaited; an exception halfway leaves it false
        // and the PDF is still made.
        printed = true;
      } else {
        Console::print(QStringLiteral("⚠️ [Print Closing] Hardware Sunmi no detectado. Pasando a Plan B (PDF)."));
      }
    } catch (...) {
      failure = currentExceptionText();
    }
    if (printed) {
      Console::print(QStringLiteral("✅ [Print Closing] Cierre impreso por Sunmi exitosamente."));
      result.route = ClosingPrintResult::Route::Sunmi;
      co_return result;
    }
    // A ticket may be partly printed; the PDF follows all the same.
    if (failure) Console::print(QStringLiteral("⚠️ [Print Closing] Falló Sunmi: ") + *failure);
  }

  Console::print(QStringLiteral("📄 [Print Closing] Generando documento PDF..."));
  // Optional so that the document outlives the try block; still empty afterwards means that
  // building it threw.
  std::optional<doc::Document> document;
  try {
    document = generateClosingPreviewPdf(settings, data);
  } catch (...) {
    result.error = currentExceptionText();
  }
  if (!document) {
    const QString line = QStringLiteral("❌ [Print Closing] Error crítico al imprimir PDF: ") + result.error;
    Console::print(line);
    LocalLogService::log(line, result.error);
    context.showError(QStringLiteral("Error al imprimir cierre: ") + result.error);
    co_return result;
  }
  // The hand-off reports its own failures (log and the red message).
  QCoro::Task<PrintOutcome> handOff =
      handOffPdf(std::move(*document), context, {}, closingPdfPrinterName(settings.printerName), true);
  // Stored before the route is chosen, because the route is read from it.
  result.outcome = co_await std::move(handOff);
  result.route = result.outcome.handedOver() ? ClosingPrintResult::Route::Pdf : ClosingPrintResult::Route::Failed;
  co_return result;
}
