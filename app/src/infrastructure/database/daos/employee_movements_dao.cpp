/*
 * Stores employee movements and works out their net effect on the salary of one period, using the
 * same query that lists them.
 */
#include "infrastructure/database/daos/employee_movements_dao.h"

#include "domain/models/payroll/payroll_money.h"
#include "infrastructure/database/database_records.h"
#include "infrastructure/database/tables/employees/employee_movements_table.h"

// The id is the second sort key, so movements with the same transaction date still come back in a
// fixed order.
std::vector<EmployeeMovement> EmployeeMovementsDao::getMovementsByEmployeeAndPeriod(qint64 employeeId,
                                                                                    qint64 periodId) {
  return db_.selectFrom<EmployeeMovement>()
      .where(Where::eq(EmployeeMovementsTable::employeeId(), employeeId))
      .where(Where::eq(EmployeeMovementsTable::periodId(), periodId))
      .orderBy(EmployeeMovementsTable::transactionDate(), true)
      .orderBy(EmployeeMovementsTable::id(), true)
      .get();
}

// The balance is worked out in cents and becomes a double only at the end.
double EmployeeMovementsDao::getNetSalaryImpact(qint64 employeeId, qint64 periodId) {
  return payroll::fromCents(payroll::netBalanceCents(getMovementsByEmployeeAndPeriod(employeeId, periodId)));
}

qint64 EmployeeMovementsDao::insertMovement(const EmployeeMovementsCompanion& entry) { return db_.insert(entry); }
