#pragma once
// Sunmi tickets of the payroll. For now the label-value row that the closing,
// cash-voucher and payroll tickets share.

#include "core/platform/sunmi_channel.h"

#include <QCoro/QCoroTask>
#include <QString>

class SunmiPayrollTemplate {
public:
  // One row of two columns of weight 6: the label left, the value right,
  // size 24, both bold with `isBold`. Fails when the printer operation fails.
  static QCoro::Task<void> _printRow(QString label, QString value, bool isBold = false);
  // The columns of that row, for tickets built as a list of operations.
  static QList<SunmiColumn> rowColumns(const QString& label, const QString& value, bool isBold = false);
};
