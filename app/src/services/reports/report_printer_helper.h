#pragma once
// Prints a table report (the reports centre's stock, kardex, profit,
// top-selling and product reports, and the inventory printer's test): on the
// Sunmi printer when the inventory printer is exactly "Sunmi" and it answers,
// otherwise as a PDF on the inventory paper handed to the viewer under the
// title's file name. Never fails its caller.
//
//   co_await ReportPrinterHelper::printReport(context, request);

#include "services/printing/layout/document.h"
#include "services/printing/print_context.h"
#include "services/printing/table_rows.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <optional>

struct ReportPrintRequest {
  QStringList headings;
  TableRows rows;  // made as the document lays them out, when they are made rows
  QString title;
  QString subtitle;
  QString businessName;              // "Mi Negocio" when blank
  QString address;                   // of the A4 header; empty: left out
  QString phone;                     // of the A4 header; empty: left out
  QString printerName;               // the inventory printer
  std::optional<QString> paperSize;  // the inventory paper; none: A4
};

class ReportPrinterHelper {
public:
  static QCoro::Task<void> printReport(PrintContext context, ReportPrintRequest request);
  // The PDF through the viewer hand-off; a build failure shows
  // "Error al generar PDF: " while the screen is there.
  static QCoro::Task<void> exportGenericReportPdf(PrintContext context, ReportPrintRequest request);
  // A4 when the paper in capitals is "A4" or there is none, else one roll page:
  // 58 mm when the value holds "58", 44 mm when it holds "44", otherwise 80 mm.
  static doc::Document tableReportPdf(const ReportPrintRequest& request);
  // The title in lower case, blanks as "_", ".pdf", then made safe to write
  // ("Utilidad / Margen" gives utilidad___margen.pdf).
  static QString fileName(const QString& title);
  // The closing settings' business name, or "Mi Negocio" when blank.
  static QString businessNameOf(const QString& stored);
};
