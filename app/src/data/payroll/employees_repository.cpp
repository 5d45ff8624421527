/*
 * Forwards each call unchanged to the employees DAO, fetched anew from the database object.
 * Results come back as the DAO gives them: for deactivation and deletion that is a row count,
 * where 0 means that no employee had that id.
 */
#include "data/payroll/employees_repository.h"

#include "store/engine/app_database.h"
#include "data/payroll/employees_dao.h"
#include "store/payroll/employees_table.h"

EmployeesDao& EmployeesRepository::dao() { return db_.member<EmployeesDao>(); }
std::vector<Employee> EmployeesRepository::getAllEmployees() { return dao().getAllEmployees(); }
std::vector<Employee> EmployeesRepository::getActiveEmployees() { return dao().getActiveEmployees(); }
qint64 EmployeesRepository::createEmployee(const EmployeesCompanion& entry) { return dao().insertEmployee(entry); }
bool EmployeesRepository::updateEmployee(const EmployeesCompanion& entry) { return dao().updateEmployee(entry); }
int EmployeesRepository::deactivateEmployee(qint64 id) { return dao().deactivateEmployee(id); }
int EmployeesRepository::deleteEmployeeForever(qint64 id) { return dao().deleteEmployeeForever(id); }
