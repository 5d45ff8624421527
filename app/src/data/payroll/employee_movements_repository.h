#pragma once
// The movements of the payroll's employees. Worker side: call inside a unit of work.

#include <QtGlobal>

#include <vector>

class AppDatabase;
class EmployeeMovementsDao;
struct EmployeeMovement;
struct EmployeeMovementsCompanion;

class EmployeeMovementsRepository {
public:
  explicit EmployeeMovementsRepository(AppDatabase& db) : db_(db) {}

  // Newest first.
  std::vector<EmployeeMovement> getMovements(qint64 employeeId, qint64 periodId);
  // abono and bono add, vale and deduccion subtract, pagoNomina counts 0.
  double getNetBalance(qint64 employeeId, qint64 periodId);
  qint64 addMovement(const EmployeeMovementsCompanion& entry);

private:
  EmployeeMovementsDao& dao();
  AppDatabase& db_;
};
