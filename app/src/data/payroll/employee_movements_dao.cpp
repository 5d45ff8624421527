/*
 * Lists and inserts the payroll movements of an employee, and works out a period's balance in
 * memory from the rows the listing returns.
 */
#include "data/payroll/employee_movements_dao.h"

#include "domain/payroll/payroll_money.h"
#include "store/engine/database_records.h"
#include "store/payroll/employee_movements_table.h"

std::vector<EmployeeMovement> EmployeeMovementsDao::getMovementsByEmployeeAndPeriod(qint64 employeeId,
                                                                                    qint64 periodId) {
  // The id breaks ties between movements of the same date, so the order stays fixed between calls.
  return db_.selectFrom<EmployeeMovement>()
      .where(Where::eq(EmployeeMovementsTable::employeeId(), employeeId))
      .where(Where::eq(EmployeeMovementsTable::periodId(), periodId))
      .orderBy(EmployeeMovementsTable::transactionDate(), true)
      .orderBy(EmployeeMovementsTable::id(), true)
      .get();
}

double EmployeeMovementsDao::getNetSalaryImpact(qint64 employeeId, qint64 periodId) {
  // Goes back to a double only after the sum, so the small errors of adding decimal fractions
  // cannot build up.
  return payroll::fromCents(payroll::netBalanceCents(getMovementsByEmployeeAndPeriod(employeeId, periodId)));
}

qint64 EmployeeMovementsDao::insertMovement(const EmployeeMovementsCompanion& entry) { return db_.insert(entry); }
