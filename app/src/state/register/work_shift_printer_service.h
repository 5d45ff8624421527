#pragma once
// The report of one closed work shift ("REPORTE DE TURNO"), printed when the
// closing settings ask for automatic printing. Never fails its caller; the
// stored shift close is never touched.
//
//   co_await WorkShiftPrinterService::printShiftReport(PrintContext::of(modal, showRed), ref, shiftId);

#include "base/state/provider_container.h"
#include "domain/register/closing_report_data.h"
#include "services/printing/print_context.h"

#include <QCoro/QCoroTask>
#include <optional>

class WorkShiftPrinterService {
public:
  // Answers the report it built (none: no such shift, or a failure, which
  // goes to the console and, while the screen is there, its red message).
  static QCoro::Task<std::optional<ClosingReport>> printShiftReport(PrintContext context, Ref ref, qint64 shiftId);
  // "turno_" + id + ".pdf", the file handed to the viewer without a screen.
  static QString fileName(qint64 shiftId);
};
