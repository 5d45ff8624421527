/*
 * Builds the label-value row in rowColumns() and prints it in _printRow(), so rows printed
 * directly and rows in operation lists share one layout.
 */
#include "infrastructure/services/printer/sunmi_templates/sunmi_payroll_template.h"

#include "infrastructure/services/printer/sunmi_templates/sunmi_ticket.h"

QList<SunmiColumn> SunmiPayrollTemplate::rowColumns(const QString& label, const QString& value, bool isBold) {
  using Align = SunmiTextStyle::Align;
  return {sunmiColumn(label, 6, Align::Left, 24, isBold), sunmiColumn(value, 6, Align::Right, 24, isBold)};
}

// The texts are taken by value, so they outlive the caller's strings while the printer works.
QCoro::Task<void> SunmiPayrollTemplate::_printRow(QString label, QString value, bool isBold) {
  const SunmiChannel printer;
  QCoro::Task<void> task = printer.printColumns(rowColumns(label, value, isBold));
  co_await std::move(task);
}
