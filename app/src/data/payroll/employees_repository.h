#pragma once
// The employees of the payroll. Worker side: call inside a unit of work.

#include <QtGlobal>

#include <vector>

class AppDatabase;
class EmployeesDao;
struct Employee;
struct EmployeesCompanion;

class EmployeesRepository {
public:
  explicit EmployeesRepository(AppDatabase& db) : db_(db) {}

  std::vector<Employee> getAllEmployees();
  std::vector<Employee> getActiveEmployees();
  qint64 createEmployee(const EmployeesCompanion& entry);
  // Present columns only; never is_active or created_at. Whether the row exists.
  bool updateEmployee(const EmployeesCompanion& entry);
  int deactivateEmployee(qint64 id);
  // Fails with the reference error (787) for an employee with movements.
  int deleteEmployeeForever(qint64 id);

private:
  EmployeesDao& dao();
  AppDatabase& db_;
};
