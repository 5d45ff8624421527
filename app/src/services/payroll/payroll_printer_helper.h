#pragma once
// Prints a payroll report: on the Sunmi built-in printer when the closing
// printer is exactly "Sunmi" and it connects, else (or when the ticket fails)
// as the A4 PDF "planilla_periodo_<id>.pdf" handed to the system's viewer.
// Never throws; the outcome says whether the report was handed over.
//
//   PayrollPrintResult r = co_await PayrollPrinterHelper::printPayroll(ctx, data, document, settings);

#include "domain/register/closing_preview_model.h"
#include "domain/payroll/payroll_report_data.h"
#include "services/printing/layout/document.h"
#include "services/printing/print_context.h"
#include "services/printing/print_smart.h"

#include <QCoro/QCoroTask>
#include <QVariantList>

struct PayrollPrintResult {
  bool sunmi = false;    // printed on the built-in printer
  PrintOutcome outcome;  // the PDF hand-off's, when it was used
  bool handedOver() const { return sunmi || outcome.handedOver(); }
};

class PayrollPrinterHelper {
public:
  static QCoro::Task<PayrollPrintResult> printPayroll(PrintContext context, PayrollReportData data,
                                                      doc::Document document, ClosingPreviewModel settings);
};

// The employee records as the Sunmi template reads them (movement dates as date-times).
QVariantList payrollSunmiEmployees(const nlohmann::ordered_json& employees);
