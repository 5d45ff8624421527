/*
 * Turns a closing report into a Sunmi ticket in two steps: ticket() composes the lines from top to
 * bottom, and printClosure() sends them and then cuts the paper. Expected total, payment rows and
 * movement sums come from the closing_pdf routines, so they follow the rules of the roll PDF. The
 * settings' show flags leave lines out but never change a figure: a hidden counted total still
 * enters the difference.
 */
#include "services/register/sunmi_closure_template.h"

#include "services/register/closing_pdf.h"
#include "services/printing/sunmi_printer_service.h"
#include "services/payroll/sunmi_payroll_template.h"

namespace {

using SunmiAlign = SunmiTextStyle::Align;
using closing_pdf::money;

void heading(SunmiTicket& t, const QString& text) { t.text(text, sunmiStyle(24, SunmiAlign::Center, true)).feed(1); }

// Takes its column split from the payroll ticket, so a change to rowColumns also moves the rows of
// this one.
void row(SunmiTicket& t, const QString& label, const QString& value, bool bold = false) {
  t.columns(SunmiPayrollTemplate::rowColumns(label, value, bold));
}

}  // namespace

SunmiTicket SunmiClosureTemplate::ticket(const ClosingReport& data, const ClosingPreviewModel& settings) {
  // A null and an empty number both end as "---", hence the two steps; value_or alone would let an
  // empty one through.
  QString number = data.closingNumber.value_or(QString());
  if (number.isEmpty()) number = QStringLiteral("---");
  // Under the roll rule a 200.00 line of an unknown kind adds 200.00 to the withdrawals; the A4
  // rule would skip it.
  const closing_pdf::MovementSums sums = closing_pdf::movementSums(data, closing_pdf::MovementRule::Roll);
  // Summed from the payment methods, not worked out from the opening, sales and movement lines
  // printed above it, so those lines need not add up to this figure.
  const double expected = closing_pdf::expectedTotal(data);
  // A missing count is taken as 0, so with 1,500.00 expected the difference prints as "-1,500.00".
  const double counted = data.totalReported.value_or(0);
  const QString observations = data.observations.value_or(QString());

  SunmiTicket t;
  t.init();
  t.text(settings.businessName, sunmiStyle(34, SunmiAlign::Center, true));
  if (!settings.address.isEmpty()) t.text(settings.address, sunmiStyle(24, SunmiAlign::Center));
  if (!settings.phone.isEmpty()) t.text(QStringLiteral("Tel: ") + settings.phone, sunmiStyle(24, SunmiAlign::Center));
  t.feed(1);
  // The fallback replaces only a null title; an empty one is passed on as it is. The same holds
  // for the date, cashier and times below.
  t.text(data.reportTitle.value_or(QStringLiteral("REPORTE CAJA")), sunmiStyle(28, SunmiAlign::Center, true));
  if (settings.showClosingNumber) t.text(QStringLiteral("# ") + number, sunmiStyle(24, SunmiAlign::Center, true));
  t.text(QStringLiteral("Fecha: ") + data.date.value_or(QStringLiteral("--/--/----")),
         sunmiStyle(24, SunmiAlign::Center));
  t.separator();

  if (settings.showUsers) row(t, QStringLiteral("Cajero:"), data.userClose.value_or(QStringLiteral("admin")));
  if (settings.showOpenCloseTime) {
    row(t, QStringLiteral("Inicio:"), data.openTime.value_or(QStringLiteral("--:--")));
    row(t, QStringLiteral("Fin:"), data.closeTime.value_or(QStringLiteral("--:--")));
  }
  t.separator();

  heading(t, QStringLiteral("RESUMEN GENERAL"));
  if (settings.showTotalSales) row(t, QStringLiteral("Ventas Totales:"), money(data.totalSales.value_or(0)));
  if (settings.showOpeningAmount) row(t, QStringLiteral("Fondo Apertura:"), money(data.openingAmount.value_or(0)));
  row(t, QStringLiteral("Ingresos (+):"), money(sums.deposits));
  row(t, QStringLiteral("Retiros (-):"), money(sums.withdrawals));
  t.separator();
  // Depends on no flag, like the deposits and withdrawals above, so these three rows are on every
  // ticket.
  row(t, QStringLiteral("Total Esperado:"), money(expected), true);
  if (settings.showTotalReported) row(t, QStringLiteral("Total Reportado:"), money(counted));
  // Negative means money is missing: 980.00 counted against 1,000.00 expected gives "-20.00".
  if (settings.showDifference) row(t, QStringLiteral("Diferencia:"), money(counted - expected), true);
  t.separator();

  // Methods with both amounts at 0 are already left out here, so a report holding only such
  // methods gets no section heading either.
  const std::vector<closing_pdf::MethodRow> methods = closing_pdf::methodRows(data);
  if (settings.showPaymentMethodsDetail && !methods.empty()) {
    heading(t, QStringLiteral("MÉTODOS DE PAGO"));
    // Widths 5, 3 and 4 must be repeated in the rows below, or the amounts no longer stand under
    // their headings. The movements table likewise shares 3, 6 and 3 between heading and rows.
    t.columns({sunmiColumn(QStringLiteral("Método"), 5, SunmiAlign::Left, 24, true),
               sunmiColumn(QStringLiteral("Esp."), 3, SunmiAlign::Right, 24, true),
               sunmiColumn(QStringLiteral("Rep."), 4, SunmiAlign::Right, 24, true)});
    // The counted amount turns bold when it is more than a cent off: 100.02 against 100.00 does,
    // 100.00 against 100.00 does not.
    for (const closing_pdf::MethodRow& m : methods)
      t.columns({sunmiColumn(m.name, 5, SunmiAlign::Left), sunmiColumn(money(m.expected), 3, SunmiAlign::Right),
                 sunmiColumn(money(m.counted), 4, SunmiAlign::Right, 24, m.flagged)});
    t.separator();
  }

  const std::vector<ClosingMovementLine> movements = data.movementsList.value_or(std::vector<ClosingMovementLine>());
  if (!movements.empty() && settings.showMovementsDetail) {
    heading(t, QStringLiteral("MOVIMIENTOS DE CAJA"));
    t.columns({sunmiColumn(QStringLiteral("Tipo"), 3, SunmiAlign::Left, 24, true),
               sunmiColumn(QStringLiteral("Detalle"), 6, SunmiAlign::Left, 24, true),
               sunmiColumn(QStringLiteral("Monto"), 3, SunmiAlign::Right, 24, true)});
    t.separator();
    // Lists each element as stored, even where movementSums has taken a total from the record
    // instead of from this list.
    for (const ClosingMovementLine& m : movements)
      t.columns({sunmiColumn(m.type.value_or(QString()), 3, SunmiAlign::Left),
                 sunmiColumn(m.detail.value_or(QString()), 6, SunmiAlign::Left),
                 sunmiColumn(money(m.amount.value_or(0)), 3, SunmiAlign::Right)});
    t.separator();
  }

  if (settings.showObservations && !observations.isEmpty()) {
    t.text(QStringLiteral("OBSERVACIONES:"), sunmiStyle(24, SunmiAlign::Left, true));
    t.text(observations, sunmiStyle(24));
    t.feed(1);
  }
  t.feed(1);
  t.text(QStringLiteral("*** FIN REPORTE ***"), sunmiStyle(24, SunmiAlign::Center));
  return t;
}

// The cut waits until the ticket has been sent, so it cannot overtake the text. Exceptions are
// left to the caller; ClosingPrinterHelper::printClosing answers them with the PDF.
QCoro::Task<void> SunmiClosureTemplate::printClosure(ClosingReport data, ClosingPreviewModel settings) {
  QCoro::Task<void> print = SunmiTicket::print(ticket(data, settings));
  co_await std::move(print);
  QCoro::Task<void> cut = SunmiPrinterService::finishAndCut();
  co_await std::move(cut);
}
