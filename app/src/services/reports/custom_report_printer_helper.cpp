/*
 * Prints the custom report on the Sunmi printer if the settings name it, and otherwise, or when
 * that attempt gives false, builds the PDF and hands it off. printOnSunmi reduces a missing
 * printer and a thrown error to the same false, so printReport needs a single fallback path.
 */
#include "services/reports/custom_report_printer_helper.h"

#include "services/printing/print_hand_off.h"
#include "services/printing/sunmi_printer_service.h"
#include "services/reports/sunmi_report_template.h"

#include <iostream>

namespace {

// Gives true only after the whole ticket has gone through. An error halfway also gives false, so
// the complete report still follows as a PDF.
QCoro::Task<bool> printOnSunmi(CustomReportLineList lines, QString endText, ClosingPreviewModel settings,
                               QString startText) {
  try {
    auto ready = SunmiPrinterService::initPrinter();
    if (!co_await std::move(ready)) co_return false;
    ReportFigures figures;
    for (const auto& [label, amount] : lines) figures.emplace_back(label, QVariant(amount));
    auto task = SunmiCustomReportTemplate::printReport(std::move(figures), startText, endText, std::move(settings));
    co_await std::move(task);
    co_return true;
  } catch (const std::exception& e) {
    std::cerr << "⚠️ [Print Reporte] Falló Sunmi: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "⚠️ [Print Reporte] Falló Sunmi" << std::endl;
  }
  co_return false;
}

}  // namespace

ClosingPreviewModel customReportPrintSettings(const ClosingPreviewModel& current) {
  ClosingPreviewModel copy = current;
  copy.autoPrint = false;
  // These nine switches are turned on whatever the current settings hold. Names, paper, printer
  // and other fields carry over, and the caller's settings stay unchanged.
  for (bool* on : {&copy.showTotalSales, &copy.showTotalReported, &copy.showOpeningAmount, &copy.showWithdrawals,
                   &copy.showAdditions, &copy.showDifference, &copy.showMovementsDetail, &copy.showPaymentMethodsDetail,
                   &copy.showObservations})
    *on = true;
  copy.emailClosureReportEnabled = false;
  return copy;
}

QCoro::Task<void> CustomReportPrinterHelper::printReport(PrintContext context, CustomReportLineList lines,
                                                         QString endText, ClosingPreviewModel settings,
                                                         QString startText) {
  if (settings.printerName == QLatin1String("Sunmi")) {
    // The arguments are copied, not moved, because the PDF below needs them again if this attempt
    // fails.
    auto sunmi = printOnSunmi(lines, endText, settings, startText);
    if (co_await std::move(sunmi)) co_return;
  }
  doc::Document document = PdfGeneratorService::generate(lines, endText, settings, startText);
  if (!context.mounted()) co_return;  // the panel was left: dropped without a message
  auto handOff =
      handOffPdf(std::move(document), context, QStringLiteral("reporte_personalizado.pdf"), settings.printerName, true);
  co_await std::move(handOff);
}
