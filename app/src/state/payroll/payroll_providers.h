#pragma once
// The payroll state holders: the three repositories, the employee list, the
// active period, the movement action, the closed periods, and the derived
// values (an employee's movements and current salary in the active period,
// the employee's closed periods).
//
//   auto& period = ref.read(currentPeriodProvider);
//   co_await period.whenLoaded();
//   if (period.state()) ... the active PayrollPeriod ...
//   const bool ok = co_await ref.read(movementsNotifierProvider)
//                       .registerMovement(user, employee, note, MovementType::vale, 5000);
//   const auto& salary = ref.watch(employeeCurrentSalaryProvider(EmployeeKey{employee})).state();

#include "base/state/async_notifiers.h"
#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "base/state/provider_container.h"
#include "domain/payroll/employee_period_history.h"
#include "domain/payroll/payroll_report_data.h"
#include "store/payroll/employee_movements_table.h"
#include "store/payroll/employees_table.h"
#include "store/payroll/payroll_periods_table.h"
#include "services/printing/print_context.h"
#include "state/shell/data_access_providers.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class EmployeesRepository;
class EmployeeMovementsRepository;
class PayrollPeriodsRepository;

extern const Provider<DataAccess<EmployeesRepository>> employeesRepositoryProvider;
extern const Provider<DataAccess<EmployeeMovementsRepository>> movementsRepositoryProvider;
extern const Provider<DataAccess<PayrollPeriodsRepository>> payrollRepositoryProvider;

// Every employee, active and inactive, in table order; loads on creation.
// Write failures reach the caller and leave the list as it was.
class EmployeesNotifier : public Notifier<std::vector<Employee>> {
  Q_OBJECT
public:
  explicit EmployeesNotifier(Ref ref);

  QCoro::Task<void> loadEmployees();
  QCoro::Task<qint64> addEmployee(EmployeesCompanion entry);
  // Present columns only; an edit never changes is_active or created_at.
  QCoro::Task<bool> updateEmployee(EmployeesCompanion entry);
  // is_active false, exit date now.
  QCoro::Task<void> deactivateEmployee(qint64 id);
  // Fails (787, "FOREIGN KEY") for an employee with movements.
  QCoro::Task<void> hardDeleteEmployee(qint64 id);

private:
  Ref ref_;
};
extern const Provider<EmployeesNotifier> employeesProvider;

// The active period, or none. `loaded()` tells "not read yet" from "none
// active", so nothing offers to open a period before the first read.
class CurrentPeriodNotifier : public Notifier<std::optional<PayrollPeriod>> {
  Q_OBJECT
public:
  explicit CurrentPeriodNotifier(Ref ref);

  bool loaded() const { return loaded_; }
  // Completes once the first read has ended (at once when it has).
  QCoro::Task<void> whenLoaded();
  QCoro::Task<void> checkActivePeriod();
  // Opens a period named `name` unless one is active (checked inside the
  // insert's transaction). Whether a period was opened; failures reach the caller.
  QCoro::Task<bool> openPeriod(QString name);
  // The close: build the report, store the period closed with its snapshot,
  // then the e-mail, then the print. None when nothing was closed (no active
  // period, or the build or the store failed: the period stays active).
  QCoro::Task<std::optional<PayrollCloseResult>> closePeriod(PrintContext context, bool print, bool email);

signals:
  void loadedChanged();

private:
  Ref ref_;
  bool loaded_ = false;
};
extern const Provider<CurrentPeriodNotifier> currentPeriodProvider;

class MovementsNotifier : public QObject {
  Q_OBJECT
public:
  explicit MovementsNotifier(Ref ref) : ref_(ref) {}
  // Records a movement in the active period, dated now. False without an
  // active period (also when it closed meanwhile): nothing is written.
  QCoro::Task<bool> registerMovement(std::optional<QString> authorizedBy, Employee employee,
                                     std::optional<QString> note, MovementType type, double amount);

private:
  Ref ref_;
};
extern const Provider<MovementsNotifier> movementsNotifierProvider;

// The closed periods, newest end date first, again after every change of the table.
extern const Provider<StreamNotifier<std::vector<PayrollPeriod>>> closedPayrollPeriodsProvider;

// An employee's movements of the active period, newest first; empty without one.
extern const AutoDisposeProviderFamily<FutureNotifier<std::vector<EmployeeMovement>>, qint64> employeeHistoryProvider;

// The whole employee row as a key: a changed row is a new key.
struct EmployeeKey {
  Employee row;
  friend bool operator<(const EmployeeKey& a, const EmployeeKey& b) {
    if (a.row.id != b.row.id) return a.row.id < b.row.id;
    return a.row.toString() < b.row.toString();
  }
  friend bool operator==(const EmployeeKey& a, const EmployeeKey& b) { return a.row == b.row; }
};

// Base salary plus the active period's net balance (the base alone without one).
extern const ProviderFamily<FutureNotifier<double>, EmployeeKey> employeeCurrentSalaryProvider;

// One entry per closed period, newest start first, also where the employee
// had no movement; figures from the period's stored report (estimated when it
// does not hold the employee). Invalidated by every close.
extern const ProviderFamily<FutureNotifier<std::vector<EmployeePeriodHistory>>, qint64> pastEmployeePeriodsProvider;

// Reads an employee's closed periods (the worker-side part of the holder above).
class AppDatabase;
std::vector<EmployeePeriodHistory> readPastEmployeePeriods(AppDatabase& db, qint64 employeeId);
