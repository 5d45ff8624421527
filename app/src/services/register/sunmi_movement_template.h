#pragma once
// The Sunmi vouchers of money leaving or entering a drawer: the register's
// deposit or withdrawal (signed by the cashier) and an employee's payroll
// movement (signed by the employee and the one in charge). Called only after
// SunmiPrinterService::initPrinter answered true; catch nothing, so a failing
// operation fails the call and the caller prints its PDF instead.

#include "store/payroll/employees_table.h"
#include "store/payroll/payroll_enums.h"
#include "services/printing/sunmi_ticket.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <optional>

struct SunmiMovementInput {
  QString businessName;
  QString address;
  QString phone;
  QString cashierName;
  qint64 closingNumber = 0;
  QString dateText;
  QString description;
  double amount = 0;  // without sign
  std::optional<QString> methodName;
  QString type;  // exactly "add" for a deposit
  std::optional<qint64> shiftNumber;
};

class SunmiMovementTemplate {
public:
  static QCoro::Task<void> printMovement(SunmiMovementInput input);
  // The operations up to the cut.
  static SunmiTicket ticket(const SunmiMovementInput& input);
};

struct SunmiVoucherInput {
  QString authorizer;
  QString businessName;
  QString phone;
  QString currencySymbol;
  Employee employee;
  bool isCopy = false;
  QString note;
  double amount = 0;
  MovementType type = MovementType::vale;
  // Overtime hours chosen on the payroll screen; when given they are printed
  // instead of hours guessed from the note.
  std::optional<double> hours;
};

class SunmiMovementVoucherTemplate {
public:
  static QCoro::Task<void> printVoucher(SunmiVoucherInput input);
  // The operations up to the cut, dated `now`.
  static SunmiTicket ticket(const SunmiVoucherInput& input, const QDateTime& now);
  // Label (weight 4) and value (weight 8), both left, size 22.
  static QCoro::Task<void> printRow(QString label, QString value, bool isBold = false);
  static QList<SunmiColumn> rowColumns(const QString& label, const QString& value, bool isBold = false);

  // "VALE", "ABONO", "NÓMINA", "TIEMPO EXTRA", "DEDUCCIÓN", with " (COPIA)".
  static QString title(MovementType type, bool isCopy);
  // The value of the overtime line: the given hours, else the hours written
  // in the note, else amount ÷ hourly overtime rate, else "N/A".
  static QString overtimeHours(const SunmiVoucherInput& input);
};
