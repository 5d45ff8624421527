#pragma once
// Prints the custom sales report: on the Sunmi built-in printer when the
// closing settings name exactly "Sunmi" and it answers, else (or when it
// fails) as "reporte_personalizado.pdf" handed to the PDF viewer. Never fails
// its caller: the viewer hand-off reports its own failure.

#include "services/printing/print_context.h"
#include "services/reports/custom_report_layout.h"

#include <QCoro/QCoroTask>

class CustomReportPrinterHelper {
public:
  static QCoro::Task<void> printReport(PrintContext context, CustomReportLineList lines, QString endText,
                                       ClosingPreviewModel settings, QString startText);
};

// The copy of the closing settings a report print or e-mail works with:
// printing switches kept, automatic printing and the closing e-mail off.
ClosingPreviewModel customReportPrintSettings(const ClosingPreviewModel& current);
