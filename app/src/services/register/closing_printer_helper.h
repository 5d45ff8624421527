#pragma once
// Prints a closing or shift report: on the Sunmi built-in printer when the
// closing printer is "Sunmi" (compared exactly) and it connects, else, or when
// the ticket fails, as a PDF handed to the system's viewer ("documento.pdf").
// Never fails its caller: a closing is never undone by printing.
//
//   co_await ClosingPrinterHelper::printClosing(PrintContext::of(screen, showRed), report, settings);

#include "domain/register/closing_preview_model.h"
#include "domain/register/closing_report_data.h"
#include "services/printing/print_context.h"
#include "services/printing/print_smart.h"

#include <QCoro/QCoroTask>

// How a print ended; callers may ignore it.
struct ClosingPrintResult {
  enum class Route { Sunmi, Pdf, Failed };
  Route route = Route::Failed;
  PrintOutcome outcome;  // the hand-off's, for the PDF path
  QString error;         // why the PDF could not be built
};

class ClosingPrinterHelper {
public:
  static QCoro::Task<ClosingPrintResult> printClosing(PrintContext context, ClosingReport data,
                                                      ClosingPreviewModel settings);
};

// The printer name handed to the PDF path: none for "Ninguna" and "Sunmi".
QString closingPdfPrinterName(const QString& printerName);
