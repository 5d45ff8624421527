/*
 * Connects the report buttons to email, PDF and print functions that are registered once for the
 * whole program. setReportTableOutput has to run before setReportTableActions, which copies the
 * functions registered at that moment into the buttons.
 */
#include "presentation/screens/reports/report_table_actions.h"

#include "core/async/detach.h"
#include "presentation/screens/reports/report_panel_widgets.h"

#include <QPointer>

namespace {

ReportTableOutput& outputSlot() {
  static ReportTableOutput output;
  return output;
}

// A missing run gives an empty action. Otherwise the table is built only on the press, and the
// QPointer drops the press if the panel has been deleted.
ReportActionButtons::Action action(const ReportTableOutput::Run& run, QPointer<QWidget> context, Ref ref,
                                   std::function<ReportTable()> table, const char* where) {
  if (!run) return {};
  return [run, context, ref, table, where] {
    if (!context) return;
    detach(run(context.data(), ref, table()), QString::fromLatin1(where));
  };
}

}  // namespace

const ReportTableOutput& reportTableOutput() { return outputSlot(); }
void setReportTableOutput(ReportTableOutput output) { outputSlot() = std::move(output); }

void setReportTableActions(ReportActionButtons* buttons, QWidget* context, Ref ref,
                           std::function<ReportTable()> table) {
  // No table means nothing to send, so all three actions are cleared.
  if (!table) {
    buttons->setActions({}, {}, {});
    return;
  }
  const ReportTableOutput& out = reportTableOutput();
  const QPointer<QWidget> ctx(context);
  buttons->setActions(action(out.email, ctx, ref, table, "emailGenericReportPdf"),
                      action(out.exportPdf, ctx, ref, table, "saveGenericReportPdfToFile"),
                      action(out.print, ctx, ref, table, "ReportPrinterHelper::printReport"));
}
