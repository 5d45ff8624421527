#pragma once
// Data access of `employee_movements`. Worker side: call only inside a unit of work.

#include <QtGlobal>

#include <vector>

class AppDatabase;
struct EmployeeMovement;
struct EmployeeMovementsCompanion;

class EmployeeMovementsDao {
public:
  explicit EmployeeMovementsDao(AppDatabase& db) : db_(db) {}

  // That employee's movements of that period, newest transaction_date first.
  std::vector<EmployeeMovement> getMovementsByEmployeeAndPeriod(qint64 employeeId, qint64 periodId);
  // Their net balance: abono and bono add, vale and deduccion subtract,
  // pagoNomina counts 0; summed in cents.
  double getNetSalaryImpact(qint64 employeeId, qint64 periodId);
  // The new id.
  qint64 insertMovement(const EmployeeMovementsCompanion& entry);

private:
  AppDatabase& db_;
};
