#pragma once
// A register closing or work-shift report on the Sunmi built-in printer: the
// counterpart of the plain roll report, with the same figures, texts and
// order, following the switches of the closing settings. A report with shifts
// prints as the plain report ("shiftsList" is not read). Called only after
// SunmiPrinterService::initPrinter answered true. Catches nothing: the first
// failing operation ends the ticket and reaches the caller, which prints the
// PDF instead.

#include "domain/register/closing_preview_model.h"
#include "domain/register/closing_report_data.h"
#include "services/printing/sunmi_ticket.h"

#include <QCoro/QCoroTask>

class SunmiClosureTemplate {
public:
  static QCoro::Task<void> printClosure(ClosingReport data, ClosingPreviewModel settings);
  // The ticket's operations up to the cut (printClosure ends with
  // SunmiPrinterService::finishAndCut).
  static SunmiTicket ticket(const ClosingReport& data, const ClosingPreviewModel& settings);
};
