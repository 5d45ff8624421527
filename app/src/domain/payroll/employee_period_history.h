#pragma once
// One closed payroll period as one employee saw it: the period, the
// employee's movements in it (newest first, possibly none) and the pay
// figures of the close.

#include "store/payroll/employee_movements_table.h"
#include "store/payroll/payroll_periods_table.h"

#include <vector>

// The figures shown for the employee in a closed period: from the period's
// stored report when it holds the employee, else estimated by the report's
// rule from the current base salary (pagoNomina counted 0).
struct PastPeriodFigures {
  double baseSalary = 0;
  double netImpactRaw = 0;
  double finalPay = 0;
  bool estimated = false;
  // The period's stored report leaves the employee out (inactive at the
  // close): nothing was paid to show.
  bool absent = false;

  friend bool operator==(const PastPeriodFigures&, const PastPeriodFigures&) = default;
};

struct EmployeePeriodHistory {
  PayrollPeriod period;
  std::vector<EmployeeMovement> movements;
  PastPeriodFigures figures;

  // vale and deduccion subtract, every other type (pagoNomina included) adds;
  // summed in cents. 0 without movements.
  double netMovementTotal() const;
};
