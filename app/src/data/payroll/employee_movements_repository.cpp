/*
 * Passes each call on to the movements DAO, which it asks the database object for every time. It
 * keeps only the database reference and opens no transaction of its own, so grouping several calls
 * is up to the caller.
 */
#include "data/payroll/employee_movements_repository.h"

#include "store/engine/app_database.h"
#include "data/payroll/employee_movements_dao.h"
#include "store/payroll/employee_movements_table.h"

EmployeeMovementsDao& EmployeeMovementsRepository::dao() { return db_.member<EmployeeMovementsDao>(); }
std::vector<EmployeeMovement> EmployeeMovementsRepository::getMovements(qint64 employeeId, qint64 periodId) {
  return dao().getMovementsByEmployeeAndPeriod(employeeId, periodId);
}
double EmployeeMovementsRepository::getNetBalance(qint64 employeeId, qint64 periodId) {
  return dao().getNetSalaryImpact(employeeId, periodId);
}
qint64 EmployeeMovementsRepository::addMovement(const EmployeeMovementsCompanion& entry) {
  return dao().insertMovement(entry);
}
