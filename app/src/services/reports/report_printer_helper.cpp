/*
 * Prints a table report on the Sunmi printer or as a PDF, depending on the printer name in the
 * request. printReport tries the printer first and goes on to exportGenericReportPdf when it does
 * not answer or throws. Both ways start from the same request: sunmiInput copies it into the
 * ticket's form, and tableReportPdf lays it out for the chosen paper. After waiting on the
 * printer, the context is checked again before the PDF is started.
 */
#include "services/reports/report_printer_helper.h"

#include "base/async/detach.h"
#include "base/console/stack_trace.h"
#include "services/log/local_log_service.h"
#include "services/printing/generic_table_pdf_layout.h"
#include "services/printing/print_hand_off.h"
#include "services/printing/sunmi_printer_service.h"
#include "services/reports/sunmi_report_template.h"

#include <exception>

namespace {

void log(const QString& line) { LocalLogService::log(line); }

doc::PageSpec pageFor(const std::optional<QString>& paper) {
  // Only a missing paper or exactly "A4" in either case is A4. An empty string is a value, so it
  // falls through to the 80 mm roll, as does "A4" with blanks around it.
  if (!paper || paper->toUpper() == QLatin1String("A4")) return doc::PageSpec::a4(doc::Insets::all(40));
  const doc::Insets roll = doc::Insets::all(10);
  if (paper->contains(QLatin1String("58"))) return doc::PageSpec::roll(doc::kRoll58Width, roll);
  if (paper->contains(QLatin1String("44"))) return doc::PageSpec::roll(doc::kRoll44Width, roll);
  return doc::PageSpec::roll(doc::kRoll80Width, roll);
}

SunmiReportInput sunmiInput(const ReportPrintRequest& r) {
  SunmiReportInput input;
  input.businessName = ReportPrinterHelper::businessNameOf(r.businessName);
  input.title = r.title;
  input.subtitle = r.subtitle;
  input.columnTitles = r.headings;
  // Walks through all the rows and copies them, so the ticket holds the full table in memory. Rows
  // are not matched to the headings here; SunmiReportTemplate::ticket does that.
  for (const QStringList& row : r.rows) {
    QVariantList cells;
    for (const QString& c : row) cells << c;
    input.rows << cells;
  }
  return input;
}

}  // namespace

QString ReportPrinterHelper::businessNameOf(const QString& stored) {
  // Blanks are trimmed for the test only; a name that has text is returned with its spacing
  // untouched.
  return stored.trimmed().isEmpty() ? QStringLiteral("Mi Negocio") : stored;
}

QString ReportPrinterHelper::fileName(const QString& title) {
  return safePrintFileName(title.toLower().replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".pdf"));
}

doc::Document ReportPrinterHelper::tableReportPdf(const ReportPrintRequest& r) {
  const doc::PageSpec page = pageFor(r.paperSize);
  doc::Document d(page);
  d.title(r.title);
  const QString name = businessNameOf(r.businessName);
  // Address and phone reach only the A4 layout; the roll ticket has no place for them.
  const std::vector<doc::Block> content =
      page.isRoll() ? GenericTablePdfLayout::buildTicket(name, r.headings, r.rows, r.subtitle, r.title)
                    : GenericTablePdfLayout::buildA4(r.address, name, r.phone, r.headings, r.rows, r.subtitle, r.title);
  for (const doc::Block& b : content) d.add(b);
  if (!page.isRoll())
    d.sheetMarks(r.title, doc::SheetMarks{.numberStyle = doc::TextStyle{.family = QStringLiteral("Open Sans"),
                                                                        .size = 8,
                                                                        .color = QColor(0x75, 0x75, 0x75)},
                                          .numberAlign = doc::Align::Right,
                                          .numberSingleSheet = true});
  return d;
}

QCoro::Task<void> ReportPrinterHelper::exportGenericReportPdf(PrintContext context, ReportPrintRequest request) {
  // The optional lets the document be built inside the try and used after it, so that the catch
  // covers the build alone and not the hand-off.
  std::optional<doc::Document> document;
  try {
    document = tableReportPdf(request);
  } catch (const std::exception& e) {
    context.showError(QStringLiteral("Error al generar PDF: ") + QString::fromUtf8(e.what()));
    co_return;
  }
  if (!context.mounted()) co_return;
  QCoro::Task<PrintOutcome> handOff =
      handOffPdf(std::move(*document), context, fileName(request.title), request.printerName, true);
  co_await std::move(handOff);
}

QCoro::Task<void> ReportPrinterHelper::printReport(PrintContext context, ReportPrintRequest request) {
  if (request.printerName == QLatin1String("Sunmi")) {
    log(QStringLiteral("🚀 [Print Report] Intentando impresión nativa Sunmi..."));
    // The failure is kept and dealt with after the try, because C++ does not allow co_await inside
    // a catch handler and the PDF fallback has to wait. The stack text is taken in the handler,
    // before control moves on.
    std::exception_ptr failure;
    QString stack;
    bool printed = false;
    try {
      QCoro::Task<bool> init = SunmiPrinterService::initPrinter();
      if (co_await std::move(init)) {
        // sunmiInput leaves the request intact, which the PDF fallback relies on; only the last
        // call below may move it.
        QCoro::Task<void> ticket = SunmiReportTemplate::printReport(sunmiInput(request));
        co_await std::move(ticket);
        log(QStringLiteral("✅ [Print Report] Impresión Sunmi exitosa."));
        printed = true;
      } else {
        log(QStringLiteral("⚠️ [Print Report] Hardware Sunmi no detectado. Pasando a Plan B."));
      }
    } catch (...) {
      failure = std::current_exception();
      stack = currentStackTrace();
    }
    // Two cases get past this point: the printer did not answer, which is already logged, or
    // something was thrown, which is logged next.
    if (printed) co_return;
    if (failure)
      LocalLogService::log(QStringLiteral("⚠️ [Print Report] Falló Sunmi: ") + exceptionText(failure), {}, stack);
  }
  if (!context.mounted()) co_return;
  QCoro::Task<void> exporting = exportGenericReportPdf(context, std::move(request));
  co_await std::move(exporting);
}
