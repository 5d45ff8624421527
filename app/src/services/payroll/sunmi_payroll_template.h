#pragma once
// Sunmi tickets of the payroll: the payroll report of one period, and the
// label-value row that the closing, cash-voucher, payroll and report tickets
// share. Called only after SunmiPrinterService::initPrinter answered true;
// catches nothing: a failing operation, or a value of the wrong kind, fails
// the call and the caller prints its PDF instead.

#include "base/platform/sunmi_channel.h"
#include "services/printing/sunmi_ticket.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <stdexcept>

struct SunmiPayrollInput {
  QString businessName;
  QString address;
  QString phone;
  qint64 periodId = 0;
  QDateTime startDate;
  QDateTime cutoffDate;
  double total = 0;
  // Records with "name", "position", "baseSalary", "movements" (records with
  // "type", "note", "amount", "isNegative", "date") and "finalPay". A missing
  // text counts empty, a missing number 0.
  QVariantList employees;
};

// A payroll value of the wrong kind (a number that is not one, movements that are not a list).
struct PayrollValueError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SunmiPayrollTemplate {
public:
  // One row of two columns of weight 6: the label left, the value right,
  // size 24, both bold with `isBold`. Fails when the printer operation fails.
  static QCoro::Task<void> printRow(QString label, QString value, bool isBold = false);
  // The columns of that row, for tickets built as a list of operations.
  static QList<SunmiColumn> rowColumns(const QString& label, const QString& value, bool isBold = false);

  static QCoro::Task<void> printPayroll(SunmiPayrollInput input);
  // The operations up to the cut; throws PayrollValueError on a value of the wrong kind.
  static SunmiTicket payrollTicket(const SunmiPayrollInput& input);
};
