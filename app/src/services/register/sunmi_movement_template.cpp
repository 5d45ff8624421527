/*
 * Turns a cash drawer movement or an employee's payroll movement into a list of print operations
 * and sends it to the Sunmi printer. In both classes the ticket function only fills a SunmiTicket,
 * while the coroutine beside it hands the finished ticket to SunmiTicket::printAndCut and waits
 * for it. The whole text is therefore settled before the first operation runs. The voucher's
 * ticket receives its time as an argument, and printVoucher is the place where the clock is read.
 */
#include "services/register/sunmi_movement_template.h"

#include "base/format/date_format.h"
#include "base/time/time_source.h"
#include "services/printing/format_helper.h"
#include "services/printing/sunmi_printer_service.h"
#include "services/payroll/sunmi_payroll_template.h"

#include <QRegularExpression>

namespace {

using Align = SunmiTextStyle::Align;

}  // namespace

// Business name, phone and address are skipped when empty, so they leave no blank line on the
// paper; the shift line needs a shift number.
SunmiTicket SunmiMovementTemplate::ticket(const SunmiMovementInput& in) {
  SunmiTicket t;
  t.init();
  if (!in.businessName.isEmpty()) t.text(in.businessName, sunmiStyle(34, Align::Center, true));
  if (!in.phone.isEmpty()) t.text(QStringLiteral("Tel: ") + in.phone, sunmiStyle(24, Align::Center));
  if (!in.address.isEmpty()) t.text(in.address, sunmiStyle(24, Align::Center));
  t.separator();
  // The match is exact and case-sensitive: any other type, an empty one included, prints as a
  // withdrawal.
  t.text(in.type == u"add" ? QStringLiteral("INGRESO DE CAJA") : QStringLiteral("RETIRO DE CAJA"),
         sunmiStyle(28, Align::Center, true));
  t.feed(1);
  auto row = [&t](const QString& label, const QString& value, bool bold = false) {
    t.columns(SunmiPayrollTemplate::rowColumns(label, value, bold));
  };
  row(QStringLiteral("Cierre #:"), QString::number(in.closingNumber));
  if (in.shiftNumber) row(QStringLiteral("Turno #:"), QString::number(*in.shiftNumber));
  row(QStringLiteral("Cajero:"), in.cashierName);
  row(QStringLiteral("Fecha:"), in.dateText);
  t.separator();
  // "General" replaces only a missing method; a method that is present but empty prints an empty
  // label. The amount has no currency symbol and arrives without sign, so the title alone tells a
  // deposit from a withdrawal.
  row(in.methodName.value_or(QStringLiteral("General")), FormatHelper::money(in.amount, u""), true);
  t.separator();
  t.text(QStringLiteral("Motivo:"), sunmiStyle(24, Align::Left, true));
  // Trimming serves only the test: a description made of blanks counts as missing, but a real one
  // prints with its own spacing.
  t.text(in.description.trimmed().isEmpty() ? QStringLiteral("SIN DESCRIPCIÓN") : in.description, sunmiStyle(24));
  t.feed(2);
  t.text(QStringLiteral("Firma Cajero: __________________"), sunmiStyle(22, Align::Center));
  t.feed(1);
  t.text(QStringLiteral("Recibo generado por Tallora POS"), sunmiStyle(18, Align::Center));
  return t;
}

QCoro::Task<void> SunmiMovementTemplate::printMovement(SunmiMovementInput input) {
  QCoro::Task<void> done = SunmiTicket::printAndCut(ticket(input));
  co_await std::move(done);
}

QList<SunmiColumn> SunmiMovementVoucherTemplate::rowColumns(const QString& label, const QString& value, bool isBold) {
  return {sunmiColumn(label, 4, Align::Left, 22, isBold), sunmiColumn(value, 8, Align::Left, 22, isBold)};
}

QCoro::Task<void> SunmiMovementVoucherTemplate::printRow(QString label, QString value, bool isBold) {
  const SunmiChannel printer;
  QCoro::Task<void> task = printer.printColumns(rowColumns(label, value, isBold));
  co_await std::move(task);
}

QString SunmiMovementVoucherTemplate::title(MovementType type, bool isCopy) {
  QString t;
  // There is no default case, so a new MovementType needs a branch here; without one its voucher
  // prints an empty title, or just " (COPIA)".
  switch (type) {
    case MovementType::vale:
      t = QStringLiteral("VALE");
      break;
    case MovementType::abono:
      t = QStringLiteral("ABONO");
      break;
    case MovementType::pagoNomina:
      t = QStringLiteral("NÓMINA");
      break;
    case MovementType::bono:
      t = QStringLiteral("TIEMPO EXTRA");
      break;
    case MovementType::deduccion:
      t = QStringLiteral("DEDUCCIÓN");
      break;
  }
  return isCopy ? t + QStringLiteral(" (COPIA)") : t;
}

QString SunmiMovementVoucherTemplate::overtimeHours(const SunmiVoucherInput& in) {
  const QString hoursWord = QStringLiteral(" Horas");
  // Given hours win even when they are zero, which prints "0.0 Horas".
  if (in.hours) return QString::number(*in.hours, 'f', 1) + hoursWord;
  static const QRegularExpression inNote(QStringLiteral("(\\d+(\\.\\d+)?)\\s*horas"),
                                         QRegularExpression::CaseInsensitiveOption);
  // The first number followed by "horas" is taken as written: "Apoyo 3 HORAS" gives "3 Horas",
  // without the decimal that the other two ways add.
  const QRegularExpressionMatch m = inNote.match(in.note);
  if (m.hasMatch()) return m.captured(1) + hoursWord;
  // A base salary of 1200000 gives 2400000 / 30 / 8 = 10000, times 1.5 = 15000 an hour, so an
  // amount of 45000 prints "3.0 Horas".
  const double rate = in.employee.baseSalary * 2 / 30 / 8 * 1.5;
  // A zero salary makes the rate zero; this test keeps it from becoming the divisor.
  if (rate > 0) return QString::number(in.amount / rate, 'f', 1) + hoursWord;
  return QStringLiteral("N/A");
}

SunmiTicket SunmiMovementVoucherTemplate::ticket(const SunmiVoucherInput& in, const QDateTime& now) {
  // An overtime voucher shows hours and leaves the money out: the amount serves only as the last
  // source for overtimeHours. The other types print the amount with its currency symbol.
  const bool overtime = in.type == MovementType::bono;
  const QString amountLabel = overtime ? QStringLiteral("CANTIDAD:") : QStringLiteral("MONTO:");
  const QString amountValue = overtime ? overtimeHours(in) : FormatHelper::money(in.amount, in.currencySymbol);
  auto row = [](SunmiTicket& t, const QString& label, const QString& value, bool bold = false) {
    t.columns(rowColumns(label, value, bold));
  };

  SunmiTicket t;
  t.init();
  t.text(in.businessName.toUpper(), sunmiStyle(30, Align::Center, true));
  if (!in.phone.isEmpty()) t.text(QStringLiteral("Tel: ") + in.phone, sunmiStyle(22, Align::Center));
  t.text(title(in.type, in.isCopy), sunmiStyle(26, Align::Center, true));
  t.separator();
  row(t, QStringLiteral("Fecha:"), formatDateTime(now, u"dd/MM/yyyy hh:mm a"));
  row(t, QStringLiteral("Empleado:"), in.employee.name, true);
  row(t, QStringLiteral("Cargo:"), in.employee.position.value_or(QStringLiteral("N/A")));
  row(t, QStringLiteral("Autoriza:"), in.authorizer);
  t.feed(1);
  t.text(QStringLiteral("Detalle:"), sunmiStyle(22, Align::Left, true));
  t.text(in.note, sunmiStyle(22));
  t.separator();
  row(t, amountLabel, amountValue, true);
  t.separator();
  t.feed(3);
  const QString line = QString(25, u'_');
  t.text(line, sunmiStyle(22, Align::Center));
  t.text(QStringLiteral("Firma Empleado"), sunmiStyle(18, Align::Center));
  t.feed(2);
  t.text(line, sunmiStyle(22, Align::Center));
  t.text(QStringLiteral("Firma Encargado"), sunmiStyle(18, Align::Center));
  return t;
}

QCoro::Task<void> SunmiMovementVoucherTemplate::printVoucher(SunmiVoucherInput input) {
  QCoro::Task<void> done = SunmiTicket::printAndCut(ticket(input, TimeSource::current().now().toLocalTime()));
  co_await std::move(done);
}
