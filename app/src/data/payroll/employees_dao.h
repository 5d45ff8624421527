#pragma once
// Data access of `employees`. Worker side: call only inside a unit of work.

#include <QtGlobal>

#include <vector>

class AppDatabase;
struct Employee;
struct EmployeesCompanion;

class EmployeesDao {
public:
  explicit EmployeesDao(AppDatabase& db) : db_(db) {}

  // Every row, active and inactive, in table order.
  std::vector<Employee> getAllEmployees();
  // The rows with is_active true, in table order.
  std::vector<Employee> getActiveEmployees();
  // The new id.
  qint64 insertEmployee(const EmployeesCompanion& entry);
  // Writes the present columns of `entry` into the row with its id. An edit
  // never changes is_active or created_at (deactivation has its own write);
  // absent columns keep their stored values. Whether that row exists.
  bool updateEmployee(const EmployeesCompanion& entry);
  // is_active false and exit_date now; rows changed.
  int deactivateEmployee(qint64 id);
  // Rows deleted. An employee with movements fails on their reference (787).
  int deleteEmployeeForever(qint64 id);

private:
  AppDatabase& db_;
};
