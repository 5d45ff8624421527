/*
 * Converts to a double only once the signed cents are summed, so no fraction drifts in.
 */
#include "domain/models/payroll/employee_period_history.h"

#include "domain/models/payroll/payroll_money.h"

double EmployeePeriodHistory::netMovementTotal() const {
  return payroll::fromCents(payroll::historyTotalCents(movements));
}
