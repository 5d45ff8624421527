/*
 * Forwards the employee list, inserts, updates and removals to the employees DAO and hands back
 * its results unaltered.
 */
#include "infrastructure/domain/repositories/employees_repository.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/employees_dao.h"
#include "infrastructure/database/tables/employees/employees_table.h"

// Looks the DAO up on every call, so the methods below need no stored reference to it.
EmployeesDao& EmployeesRepository::dao() { return db_.member<EmployeesDao>(); }
std::vector<Employee> EmployeesRepository::getAllEmployees() { return dao().getAllEmployees(); }
qint64 EmployeesRepository::createEmployee(const EmployeesCompanion& entry) { return dao().insertEmployee(entry); }
bool EmployeesRepository::updateEmployee(const EmployeesCompanion& entry) { return dao().updateEmployee(entry); }
// The int is the DAO's own result; a zero raises no error here.
int EmployeesRepository::deactivateEmployee(qint64 id) { return dao().deactivateEmployee(id); }
int EmployeesRepository::deleteEmployeeForever(qint64 id) { return dao().deleteEmployeeForever(id); }
