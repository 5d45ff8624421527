#pragma once
// A table report with the settings its output reads: the inventory printer and
// paper of the general settings, the business name, address and phone of the
// closing settings. A setting not loaded yet counts as absent.

#include "base/state/provider_container.h"
#include "services/reports/report_printer_helper.h"

ReportPrintRequest reportPrintRequest(const Ref& ref, QStringList headings, TableRows rows, QString title,
                                      QString subtitle);
