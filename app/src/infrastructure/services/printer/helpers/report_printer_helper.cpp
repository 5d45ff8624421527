/*
 * Prints a table report, either as a ticket on the Sunmi printer or as a PDF. printReport() tries
 * the ticket first when that printer is chosen and falls back to the PDF when the ticket does not
 * complete; any other printer name goes straight to the PDF. tableReportPdf() lays out the
 * document for the paper that pageFor() picks, and handOffPdf() takes it from there.
 */
#include "infrastructure/services/printer/helpers/report_printer_helper.h"
#include "core/time/time_source.h"

#include "infrastructure/services/printer/print_hand_off.h"
#include "infrastructure/services/printer/sunmi_printer_service.h"
#include "infrastructure/services/printer/sunmi_templates/sunmi_report_template.h"

#include <QDateTime>

namespace {

// No size or exactly "A4" gives the A4 page. Other texts are searched for 58, then 44, and
// whatever is left gets the 80 roll: "58mm" picks kRoll58Width, while "a4" in lower case ends on
// the 80 roll.
doc::PageSpec pageFor(const std::optional<QString>& paper) {
  if (!paper || *paper == QLatin1String("A4")) return doc::PageSpec::a4();
  const doc::Insets roll = doc::Insets::symmetric(6, 10);
  if (paper->contains(QLatin1String("58"))) return doc::PageSpec::roll(doc::kRoll58Width, roll);
  if (paper->contains(QLatin1String("44"))) return doc::PageSpec::roll(doc::kRoll44Width, roll);
  return doc::PageSpec::roll(doc::kRoll80Width, roll);
}

}  // namespace

QString ReportPrinterHelper::fileName(const QString& title) {
  // "Ventas del Mes" becomes "ventas_del_mes.pdf"; characters other than spaces are only
  // lower-cased.
  return title.toLower().replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".pdf");
}

doc::Document ReportPrinterHelper::tableReportPdf(const ReportPrintRequest& r, const QDateTime& now) {
  const doc::PageSpec page = pageFor(r.paperSize);
  const bool a4 = !page.isRoll();
  // The other small text follows this size: the date line is one less, 8 on A4 and 6.5 on a roll.
  const double body = a4 ? 9 : 7.5;
  doc::Document d(page);
  d.title(r.title);
  d.add(doc::Text(r.businessName.isEmpty() ? QStringLiteral("Mi Negocio") : r.businessName).size(a4 ? 14 : 10).bold().center());
  d.add(doc::Text(r.title).size(a4 ? 12 : 9).bold().center());
  if (!r.subtitle.isEmpty()) d.add(doc::Text(r.subtitle).size(body).center());
  d.add(doc::Text(QStringLiteral("Generado: ") + now.toString(QStringLiteral("dd/MM/yyyy hh:mm"))).size(body - 1).center());
  d.add(doc::Spacer(8));
  std::vector<doc::TableColumn> columns;
  // The headings alone set the number of columns, all equally wide; rows are added as they come,
  // so they should have one cell per heading.
  for (qsizetype i = 0; i < r.headings.size(); ++i) columns.push_back(doc::TableColumn::weighted(1));
  doc::Table table(columns);
  std::vector<doc::TableCell> header;
  for (const QString& h : r.headings) header.emplace_back(h);
  table.header(header).style(doc::TextStyle{.size = body}).headerStyle(doc::TextStyle{.size = body, .bold = true});
  for (const QStringList& row : r.rows) {
    std::vector<doc::TableCell> cells;
    for (const QString& cell : row) cells.emplace_back(cell);
    table.row(cells);
  }
  table.grid(QColor(0xBD, 0xBD, 0xBD), 0.4).padding(3);
  d.add(table);
  if (a4) d.pageNumberFooter();
  return d;
}

QCoro::Task<void> ReportPrinterHelper::printReport(PrintContext context, ReportPrintRequest request) {
  if (request.printerName == QLatin1String("Sunmi")) {
    bool printed = false;
    try {
      QCoro::Task<bool> init = SunmiPrinterService::initPrinter();
      // When the printer does not initialise, `printed` stays false and the PDF path below takes
      // over.
      if (co_await std::move(init)) {
        SunmiReportInput input;
        input.businessName = request.businessName.isEmpty() ? QStringLiteral("Mi Negocio") : request.businessName;
        input.title = request.title;
        input.subtitle = request.subtitle;
        input.columnTitles = request.headings;
        for (const QStringList& row : request.rows) {
          QVariantList cells;
          for (const QString& c : row) cells << c;
          input.rows << cells;
        }
        QCoro::Task<void> ticket = SunmiReportTemplate::printReport(input);
        co_await std::move(ticket);
        // Set only once the whole ticket has gone through. A failure halfway therefore still
        // yields a complete PDF, even if part of the ticket is already on paper.
        printed = true;
      }
    } catch (...) {
      printed = false;  // the PDF follows
    }
    if (printed) co_return;
  }
  // The screen may have closed during the awaits above, and the steps below need it for messages
  // and the hand-off.
  if (!context.mounted()) co_return;
  std::optional<doc::Document> document;
  try {
    // Only building the document is inside the try, so a failure of the hand-off reaches the
    // caller instead of being shown as a PDF error.
    document = tableReportPdf(request, TimeSource::current().localNow());
  } catch (const std::exception& e) {
    context.showError(QStringLiteral("Error al generar PDF: ") + QString::fromUtf8(e.what()));
    co_return;
  }
  QCoro::Task<PrintOutcome> handOff = handOffPdf(std::move(*document), context, fileName(request.title), request.printerName, true);
  co_await std::move(handOff);
}
