#pragma once
// Wires a panel's action buttons to the table report output: the rows are
// made when a button is pressed, from what the panel shows.

#include "base/state/provider_container.h"
#include "base/state/async_value.h"
#include "state/reports/report_table.h"
#include "ui/reports/report_panel_widgets.h"

#include <QCoro/QCoroTask>
#include <functional>


// The three outputs of a table report; each reports its own outcome to the
// user. Tests put recorders in their place.
struct ReportTableOutput {
  using Run = std::function<QCoro::Task<void>(QWidget* context, Ref ref, ReportTable table)>;
  Run email;
  Run exportPdf;
  Run print;
};
const ReportTableOutput& reportTableOutput();
void setReportTableOutput(ReportTableOutput output);
// Print on the inventory printer, save where the user chooses, mail to the
// business address: what the panels use unless a test replaced it.
ReportTableOutput defaultReportTableOutput();

// Enables the buttons over `table` (built at press time), or disables all
// three when `table` is empty. A button whose output is missing stays off.
void setReportTableActions(ReportActionButtons* buttons, QWidget* context, Ref ref, std::function<ReportTable()> table);

// The same over rows read when the button is pressed (a list shown in pages
// hands its whole period only then).
using ReportTableSource = std::function<QCoro::Task<ReportTable>()>;
void setReportTableActionsFrom(ReportActionButtons* buttons, QWidget* context, Ref ref, ReportTableSource table);

// The data of a panel's report value, or null after showing its loading or
// failure state in `view` with the three buttons disabled.
template <class T>
const T* reportDataOrState(const AsyncValue<T>& value, ReportStateView* view, ReportActionButtons* buttons,
                           QWidget* context, Ref ref) {
  if (const T* data = value.valueOrNull()) return data;
  if (const AsyncError* e = value.errorOrNull())
    view->showError(e->message);
  else
    view->showLoading();
  setReportTableActions(buttons, context, ref, {});
  return nullptr;
}
