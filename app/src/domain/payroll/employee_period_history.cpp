/*
 * Adds the movements in signed cents, then converts the finished sum once.
 */
#include "domain/payroll/employee_period_history.h"

#include "domain/payroll/payroll_money.h"

double EmployeePeriodHistory::netMovementTotal() const {
  return payroll::fromCents(payroll::historyTotalCents(movements));
}
