/*
 * Combines a finished table with the settings currently in memory into one print request. The
 * settings are read once, not watched, so the request is a snapshot that later changes don't
 * alter.
 */
#include "state/reports/report_print_request.h"

#include "state/register/closing_settings_provider.h"
#include "state/settings/general_settings_provider.h"

ReportPrintRequest reportPrintRequest(const Ref& ref, QStringList headings, TableRows rows, QString title,
                                      QString subtitle) {
  ReportPrintRequest request;
  request.headings = std::move(headings);
  request.rows = std::move(rows);
  request.title = std::move(title);
  request.subtitle = std::move(subtitle);
  // A null record leaves these fields at their defaults; the general settings below are checked
  // independently, so one may be present without the other.
  if (const ClosingPreviewModel* closing = ref.read(closingSettingsProvider).record()) {
    request.businessName = closing->businessName;
    request.address = closing->address;
    request.phone = closing->phone;
  }
  if (const GeneralSettingsModel* m = ref.read(generalSettingsProvider).record()) {
    request.printerName = m->inventoryPrinterName.value_or(QString());
    request.paperSize = m->inventoryPaperSize;
  }
  return request;
}
