/*
 * Composes the Sunmi tickets of two reports: a table with headings, and a list of labelled figures
 * sorted into three groups. The ticket functions only collect operations; the printReport
 * coroutines pass the result to SunmiTicket::printAndCut. The custom report runs its figures
 * through group first and then prints the groups that are not empty through section.
 */
#include "services/reports/sunmi_report_template.h"

#include "base/format/date_format.h"
#include "base/format/number_format.h"
#include "base/time/time_source.h"
#include "services/printing/sunmi_printer_service.h"

#include <cmath>

namespace {

using Align = SunmiTextStyle::Align;

// The comparison is case-sensitive: the caller must pass lower-case text, as group does.
bool containsAny(const QString& text, std::initializer_list<const char16_t*> words) {
  for (const char16_t* w : words)
    if (text.contains(QStringView(w))) return true;
  return false;
}

}  // namespace

SunmiTicket SunmiReportTemplate::ticket(const SunmiReportInput& in) {
  SunmiTicket t;
  t.init();
  if (!in.businessName.isEmpty()) t.text(in.businessName, sunmiStyle(30, Align::Center, true));
  t.text(in.title.toUpper(), sunmiStyle(26, Align::Center, true));
  if (!in.subtitle.isEmpty()) t.text(in.subtitle, sunmiStyle(22, Align::Center));
  t.separator();
  if (in.rows.isEmpty()) {
    t.text(QStringLiteral("Sin registros"), sunmiStyle(24, Align::Center));
  } else {
    for (const QVariantList& row : in.rows) {
      // Rows and headings may differ in length. The shorter one sets the limit, so neither list is
      // read past its end: three cells under two headings print two lines.
      const qsizetype n = std::min(row.size(), in.columnTitles.size());
      // Each cell gets its own "heading: value" line instead of a printed column, so the number of
      // columns is not bound by the paper's width.
      for (qsizetype i = 0; i < n; ++i)
        t.text(in.columnTitles[i] + QStringLiteral(": ") + row[i].toString(), sunmiStyle(22));
      t.feed(1);
    }
  }
  t.separator();
  t.text(QStringLiteral("--- Fin del Reporte (%1) ---").arg(in.rows.size()), sunmiStyle(22, Align::Center));
  return t;
}

QCoro::Task<void> SunmiReportTemplate::printReport(SunmiReportInput input) {
  QCoro::Task<void> done = SunmiTicket::printAndCut(ticket(input));
  co_await std::move(done);
}

QString SunmiCustomReportTemplate::numberFormat(double value) { return formatMoneyEs(value); }

// Puts each figure in exactly one group and keeps the incoming order within it. "Total Facturas"
// goes to the summary, "Faltante" to cash control, and "Efectivo", which matches no word, to the
// payment methods.
SunmiCustomReportTemplate::Groups SunmiCustomReportTemplate::group(const ReportFigures& figures) {
  Groups g;
  for (const auto& [label, raw] : figures) {
    bool ok = false;
    double value = 0;
    // QVariant would also convert a text such as "12" or a true value to a number; these two types
    // are ruled out first and count as 0.
    if (raw.typeId() != QMetaType::QString && raw.typeId() != QMetaType::Bool) value = raw.toDouble(&ok);
    // Replacing infinity and NaN with 0 also protects the later conversion to qint64, which is
    // undefined for them.
    if (!ok || !std::isfinite(value)) value = 0;
    const QString lower = label.toLower();
    // The order of the tests decides: a label such as "Faltante en ventas" holds words of both
    // lists and lands in the summary.
    if (containsAny(lower, {u"venta", u"facturas", u"gastos", u"cant"}))
      g.summary.emplace_back(label, value);
    else if (containsAny(lower, {u"sobrante", u"faltante"}))
      g.cashControl.emplace_back(label, value);
    else
      g.methods.emplace_back(label, value);
  }
  return g;
}

void SunmiCustomReportTemplate::section(SunmiTicket& t, const QString& title, const ReportGroup& group) {
  t.text(title, sunmiStyle(22, Align::Center, true));
  t.feed(1);
  for (const auto& [label, value] : group) {
    // The same rule as in customReportAmountText, so that a figure reads alike on the ticket and
    // in the PDF. A count loses its decimals toward zero: 3.9 prints "3".
    const bool count = label.toLower().contains(u"cantidad") || label.contains(u"(Cant)");
    const QString text = count ? QString::number(qint64(std::trunc(value))) : numberFormat(value);
    t.columns({sunmiColumn(label, 8, Align::Left, 22), sunmiColumn(text, 4, Align::Right, 22, true)});
  }
  t.separator();
}

// Prints one section by itself, with no init operation at the start and through SunmiTicket::print
// rather than printAndCut.
QCoro::Task<void> SunmiCustomReportTemplate::printSection(QString title, ReportGroup group) {
  SunmiTicket t;
  section(t, title, group);
  QCoro::Task<void> print = SunmiTicket::print(std::move(t));
  co_await std::move(print);
}

// Only the business name is read from the settings; the show switches do not affect this ticket.
SunmiTicket SunmiCustomReportTemplate::ticket(const ReportFigures& figures, const QString& firstDate,
                                              const QString& lastDate, const ClosingPreviewModel& settings,
                                              const QDateTime& now) {
  const Groups g = group(figures);
  SunmiTicket t;
  t.init();
  t.text(settings.businessName.toUpper(), sunmiStyle(30, Align::Center, true));
  t.text(QStringLiteral("REPORTE PERSONALIZADO"), sunmiStyle(26, Align::Center, true));
  t.text(firstDate + QStringLiteral(" - ") + lastDate, sunmiStyle(22, Align::Center));
  t.text(QStringLiteral("Generado: ") + formatDateTime(now, u"dd/MM/yyyy HH:mm"), sunmiStyle(20, Align::Center));
  t.separator();
  // section ends with its own separator, so a group that is left out leaves no doubled line
  // behind.
  if (!g.summary.empty()) section(t, QStringLiteral("RESUMEN"), g.summary);
  if (!g.methods.empty()) section(t, QStringLiteral("MÉTODOS DE PAGO"), g.methods);
  if (!g.cashControl.empty()) section(t, QStringLiteral("CONTROL DE CAJA"), g.cashControl);
  t.feed(1);
  t.text(QStringLiteral("*** FIN DEL REPORTE ***"), sunmiStyle(22, Align::Center));
  return t;
}

QCoro::Task<void> SunmiCustomReportTemplate::printReport(ReportFigures figures, QString firstDate, QString lastDate,
                                                         ClosingPreviewModel settings) {
  QCoro::Task<void> done = SunmiTicket::printAndCut(
      ticket(figures, firstDate, lastDate, settings, TimeSource::current().now().toLocalTime()));
  co_await std::move(done);
}
