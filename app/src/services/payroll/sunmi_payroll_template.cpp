/*
 * Builds the payroll ticket as a list of printer operations and then prints it. payrollTicket
 * reads each employee's variant map, checks the kind of its numbers and movements, and appends
 * text and columns; printPayroll sends the finished list. Both payrollTicket and the directly
 * printed row take their columns from rowColumns, so label-value rows look the same on either
 * path.
 */
#include "services/payroll/sunmi_payroll_template.h"

#include "base/format/date_format.h"
#include "services/printing/format_helper.h"
#include "services/printing/sunmi_printer_service.h"

#include <QVariantMap>

namespace {

using Align = SunmiTextStyle::Align;

bool isNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    default:
      return false;
  }
}

// Absent and null values count as 0, while a present value of another kind throws, so that a bad
// salary is not printed as zero.
double numberOf(const QVariantMap& record, const QString& key) {
  const QVariant v = record.value(key);
  if (!v.isValid() || v.isNull()) return 0;
  if (!isNumber(v)) throw PayrollValueError(("\"" + key + "\" no es un número").toStdString());
  return v.toDouble();
}

QString money(double value) { return FormatHelper::money(value, u""); }

}  // namespace

// The weights add up to 12, the same total as the 3 + 6 + 3 of the movement lines.
QList<SunmiColumn> SunmiPayrollTemplate::rowColumns(const QString& label, const QString& value, bool isBold) {
  return {sunmiColumn(label, 6, Align::Left, 24, isBold), sunmiColumn(value, 6, Align::Right, 24, isBold)};
}

// The texts are taken by value because a coroutine keeps its own copies of such parameters while
// suspended; references could outlive the caller's strings.
QCoro::Task<void> SunmiPayrollTemplate::printRow(QString label, QString value, bool isBold) {
  const SunmiChannel printer;
  QCoro::Task<void> task = printer.printColumns(rowColumns(label, value, isBold));
  co_await std::move(task);
}

// Touches no printer, so an exception part way through just discards the unfinished ticket.
SunmiTicket SunmiPayrollTemplate::payrollTicket(const SunmiPayrollInput& in) {
  auto row = [](SunmiTicket& t, const QString& label, const QString& value, bool bold = false) {
    t.columns(rowColumns(label, value, bold));
  };
  SunmiTicket t;
  t.init();
  t.text(in.businessName, sunmiStyle(34, Align::Center, true));
  if (!in.address.isEmpty()) t.text(in.address, sunmiStyle(24, Align::Center));
  if (!in.phone.isEmpty()) t.text(QStringLiteral("Tel: ") + in.phone, sunmiStyle(24, Align::Center));
  t.feed(1);
  t.text(QStringLiteral("REPORTE DE PLANILLA"), sunmiStyle(28, Align::Center, true));
  t.text(QStringLiteral("Periodo #") + QString::number(in.periodId), sunmiStyle(24, Align::Center));
  t.text(QStringLiteral("Inicio: ") + formatDateTime(in.startDate, u"dd/MM/yyyy") + QStringLiteral("  ·  Corte: ") +
             formatDateTime(in.cutoffDate, u"dd/MM/yyyy"),
         sunmiStyle(22, Align::Center));
  t.text(QStringLiteral("Colaboradores: ") + QString::number(in.employees.size()), sunmiStyle(22, Align::Center));
  t.separator();

  for (const QVariant& entry : in.employees) {
    const QVariantMap e = entry.toMap();
    t.text(e.value(QStringLiteral("name")).toString().toUpper(), sunmiStyle(26, Align::Left, true));
    const QString position = e.value(QStringLiteral("position")).toString();
    if (!position.isEmpty()) t.text(position, sunmiStyle(22));
    row(t, QStringLiteral("Salario Base:"), money(numberOf(e, QStringLiteral("baseSalary"))));

    // Missing or null movements are treated as an empty list and the whole section is left out.
    // Other kinds throw here, before toList could quietly turn them into an empty list.
    const QVariant movements = e.value(QStringLiteral("movements"));
    if (movements.isValid() && !movements.isNull() && movements.typeId() != QMetaType::QVariantList)
      throw PayrollValueError("\"movements\" no es una lista");
    const QVariantList list = movements.toList();
    if (!list.isEmpty()) {
      t.feed(1);
      t.text(QStringLiteral("Movimientos:"), sunmiStyle(22, Align::Left, true));
      for (const QVariant& mv : list) {
        const QVariantMap m = mv.toMap();
        // The sign printed comes from this flag, not from the amount: 1500 with the flag set gives
        // "-1,500.00", and with the flag false or missing "+1,500.00".
        const bool negative = m.value(QStringLiteral("isNegative")).toBool();
        const QString amount =
            (negative ? QStringLiteral("-") : QStringLiteral("+")) + money(numberOf(m, QStringLiteral("amount")));
        t.columns({sunmiColumn(m.value(QStringLiteral("type")).toString(), 3, Align::Left, 22),
                   sunmiColumn(m.value(QStringLiteral("note")).toString(), 6, Align::Left, 22),
                   sunmiColumn(amount, 3, Align::Right, 22)});
        // A date still held as text means it could not be parsed, so no date line is added.
        const QVariant date = m.value(QStringLiteral("date"));
        if (date.typeId() == QMetaType::QDateTime)
          t.text(formatDateTime(date.toDateTime(), u"dd/MM HH:mm"), sunmiStyle(18));
      }
    }
    row(t, QStringLiteral("NETO A PAGAR:"), money(numberOf(e, QStringLiteral("finalPay"))), true);
    t.separator();
  }
  // The total is the one given in the input; it is not added up from the employees' finalPay.
  row(t, QStringLiteral("TOTAL PLANILLA:"), money(in.total), true);
  t.feed(1);
  t.text(QStringLiteral("*** FIN REPORTE ***"), sunmiStyle(24, Align::Center));
  return t;
}

QCoro::Task<void> SunmiPayrollTemplate::printPayroll(SunmiPayrollInput input) {
  // Checked before the first operation: a wrong value prints nothing.
  SunmiTicket ticket = payrollTicket(input);
  // An exception from payrollTicket or from printing is kept in the returned task and comes out
  // where the caller awaits it.
  QCoro::Task<void> print = SunmiTicket::printAndCut(std::move(ticket));
  co_await std::move(print);
}
