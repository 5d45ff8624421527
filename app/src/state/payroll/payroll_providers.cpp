/*
 * Holds the payroll state the screens watch: the employees, the active period and the movements,
 * salaries and history derived from it. The notifiers write through repositories and then reload
 * or invalidate what the write made stale, so watchers get stored rows. The derived providers
 * watch the active period and rebuild when it changes. Closing a period stores a report snapshot,
 * and past periods take their figures from it, with an estimate where it cannot be read.
 */
#include "state/payroll/payroll_providers.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/console/stack_trace.h"
#include "base/time/time_source.h"
#include "domain/payroll/payroll_money.h"
#include "store/engine/app_database.h"
#include "store/payroll/employee_movements_table.h"
#include "store/payroll/employees_table.h"
#include "store/payroll/payroll_periods_table.h"
#include "store/engine/watch.h"
#include "data/payroll/employee_movements_repository.h"
#include "data/payroll/employees_repository.h"
#include "data/payroll/payroll_periods_repository.h"
#include "state/shell/app_database_provider.h"
#include "state/settings/settings_holder.h"
#include "state/payroll/payroll_report_service.h"

namespace payroll_holders {

// Serves as the builder of the three repository providers below. Watching the database provider
// makes the access follow a change of database.
template <class T>
DataAccess<T> overDatabase(Ref& ref) {
  return DataAccess<T>(ref.watch(appDatabaseProvider));
}

QCoro::Task<std::vector<EmployeeMovement>> readHistory(DataAccess<EmployeeMovementsRepository> repo, qint64 employeeId,
                                                       std::optional<qint64> periodId) {
  // With no active period there is nothing to look up, so the list is empty and the database is
  // not asked.
  if (!periodId) co_return std::vector<EmployeeMovement>{};
  const qint64 pid = *periodId;
  auto reading =
      repo.run([employeeId, pid](EmployeeMovementsRepository& r) { return r.getMovements(employeeId, pid); });
  std::vector<EmployeeMovement> rows = co_await std::move(reading);
  co_return rows;
}

// Without an active period the salary is the plain base. Otherwise the period's net balance is
// added, and a net below zero lowers it.
QCoro::Task<double> readCurrentSalary(DataAccess<EmployeeMovementsRepository> repo, Employee employee,
                                      std::optional<qint64> periodId) {
  if (!periodId) co_return employee.baseSalary;
  const qint64 pid = *periodId;
  const qint64 id = employee.id;
  auto reading = repo.run([id, pid](EmployeeMovementsRepository& r) { return r.getNetBalance(id, pid); });
  const double net = co_await std::move(reading);
  // Added as integer cents so no fraction of a double creeps in: a base of 300,000 with a net of
  // -30,000 gives 270,000.
  const double salary = payroll::fromCents(payroll::toCents(employee.baseSalary) + payroll::toCents(net));
  co_return salary;
}

// All the reading happens inside one run call, so the employee, the periods and their movements
// come from a single piece of database work.
QCoro::Task<std::vector<EmployeePeriodHistory>> readPast(AppDatabase* db, qint64 employeeId) {
  auto reading = db->run([employeeId](AppDatabase& d) { return readPastEmployeePeriods(d, employeeId); });
  std::vector<EmployeePeriodHistory> rows = co_await std::move(reading);
  co_return rows;
}

// Uses watch, so a provider that calls this while being built is rebuilt when the current period
// changes.
std::optional<qint64> activePeriodId(Ref& ref) {
  const auto& period = ref.watch(currentPeriodProvider).state();
  return period ? std::optional<qint64>(period->id) : std::nullopt;
}

// Has three outcomes. A snapshot that names the employee gives its own figures, a readable
// snapshot without the employee gives figures marked absent, and a missing, empty or unreadable
// one leads to an estimate. The last field is false for stored figures and true for the estimate.
PastPeriodFigures figuresFromSnapshot(const PayrollPeriod& period, qint64 employeeId,
                                      const std::optional<Employee>& current,
                                      const std::vector<EmployeeMovement>& movements) {
  if (period.reportJson && !period.reportJson->isEmpty()) {
    try {
      const PayrollReportData data = PayrollReportData::fromJsonText(*period.reportJson);
      // The stored figures win over any recalculation, so a later change of salary does not alter
      // what a closed period shows.
      if (const auto record = data.employeeRecord(employeeId)) {
        return PastPeriodFigures{record->value("baseSalary", 0.0), record->value("netImpactRaw", 0.0),
                                 record->value("finalPay", 0.0), false};
      }
      // A report that left the employee out paid her nothing: no estimate.
      PastPeriodFigures none;
      none.absent = true;
      return none;
    } catch (...) {
      // An unreadable snapshot gives the estimate below.
    }
  }
  // The estimate takes the base salary the employee has now, or 0 when no such employee is found.
  // A base of 300,000 and movements netting -20,000 give a final pay of 280,000.
  const std::int64_t base = payroll::toCents(current ? current->baseSalary : 0.0);
  const std::int64_t net = payroll::netBalanceCents(movements);
  return PastPeriodFigures{payroll::fromCents(base), payroll::fromCents(net), payroll::fromCents(base + net), true};
}

}  // namespace payroll_holders

// Runs synchronously on the database it is given; readPast wraps it in a run call. The result
// keeps the order of getAllPeriods.
std::vector<EmployeePeriodHistory> readPastEmployeePeriods(AppDatabase& db, qint64 employeeId) {
  using namespace payroll_holders;
  // Stays empty when the employee's row no longer exists; the periods are still listed.
  std::optional<Employee> current;
  for (Employee& e : db.member<EmployeesRepository>().getAllEmployees())
    if (e.id == employeeId) current = std::move(e);
  std::vector<EmployeePeriodHistory> out;
  for (PayrollPeriod& p : db.member<PayrollPeriodsRepository>().getAllPeriods()) {
    // The active period is left out, as its movements are shown by employeeHistoryProvider.
    if (p.status != PeriodStatus::closed) continue;
    EmployeePeriodHistory h;
    h.movements = db.member<EmployeeMovementsRepository>().getMovements(employeeId, p.id);
    h.figures = figuresFromSnapshot(p, employeeId, current, h.movements);
    // Moved last, because the two lines above still read the period's id and snapshot.
    h.period = std::move(p);
    out.push_back(std::move(h));
  }
  return out;
}

const Provider<DataAccess<EmployeesRepository>> employeesRepositoryProvider(
    "employeesRepositoryProvider", payroll_holders::overDatabase<EmployeesRepository>);
const Provider<DataAccess<EmployeeMovementsRepository>> movementsRepositoryProvider(
    "movementsRepositoryProvider", payroll_holders::overDatabase<EmployeeMovementsRepository>);
const Provider<DataAccess<PayrollPeriodsRepository>> payrollRepositoryProvider(
    "payrollRepositoryProvider", payroll_holders::overDatabase<PayrollPeriodsRepository>);

// ---- employees --------------------------------------------------------------

EmployeesNotifier::EmployeesNotifier(Ref ref) : Notifier({}), ref_(ref) {
  using namespace payroll_holders;
  // The state is an empty list until this first read finishes, so an empty list does not prove
  // there are no employees.
  detach(loadEmployees(), "EmployeesNotifier::loadEmployees");
}

// Replaces the whole list with what the database holds. Each of the writing methods below ends
// with it, so the state is not patched by hand.
QCoro::Task<void> EmployeesNotifier::loadEmployees() {
  using namespace payroll_holders;
  // The notifier may be destroyed while the read runs; the pointer then turns null and the rows
  // are dropped instead of touching a dead object.
  QPointer<EmployeesNotifier> self(this);
  auto reading = ref_.read(employeesRepositoryProvider).run([](EmployeesRepository& r) { return r.getAllEmployees(); });
  std::vector<Employee> rows = co_await std::move(reading);
  if (!self) co_return;
  setState(std::move(rows));
}

// Returns after the reload, so the caller finds the new employee in the state. An error of the
// reload reaches the caller too, although the row is already written by then.
QCoro::Task<qint64> EmployeesNotifier::addEmployee(EmployeesCompanion entry) {
  using namespace payroll_holders;
  QPointer<EmployeesNotifier> self(this);
  auto writing =
      ref_.read(employeesRepositoryProvider).run([entry](EmployeesRepository& r) { return r.createEmployee(entry); });
  const qint64 id = co_await std::move(writing);
  // The row exists even if the notifier has gone, so its id is still returned and only the reload
  // is skipped.
  if (!self) co_return id;
  auto loading = loadEmployees();
  co_await std::move(loading);
  co_return id;
}

QCoro::Task<bool> EmployeesNotifier::updateEmployee(EmployeesCompanion entry) {
  using namespace payroll_holders;
  QPointer<EmployeesNotifier> self(this);
  auto writing =
      ref_.read(employeesRepositoryProvider).run([entry](EmployeesRepository& r) { return r.updateEmployee(entry); });
  // Tells the caller whether there was a row to update. The list is reloaded in both cases, which
  // also clears out a row that had vanished.
  const bool existed = co_await std::move(writing);
  if (!self) co_return existed;
  auto loading = loadEmployees();
  co_await std::move(loading);
  co_return existed;
}

QCoro::Task<void> EmployeesNotifier::deactivateEmployee(qint64 id) {
  using namespace payroll_holders;
  QPointer<EmployeesNotifier> self(this);
  auto writing =
      ref_.read(employeesRepositoryProvider).run([id](EmployeesRepository& r) { return r.deactivateEmployee(id); });
  co_await std::move(writing);
  if (!self) co_return;
  auto loading = loadEmployees();
  co_await std::move(loading);
}

// Removes the employee through deleteEmployeeForever, whereas deactivateEmployee above goes
// through the repository's deactivation; both then reload the list.
QCoro::Task<void> EmployeesNotifier::hardDeleteEmployee(qint64 id) {
  using namespace payroll_holders;
  QPointer<EmployeesNotifier> self(this);
  auto writing =
      ref_.read(employeesRepositoryProvider).run([id](EmployeesRepository& r) { return r.deleteEmployeeForever(id); });
  co_await std::move(writing);
  if (!self) co_return;
  auto loading = loadEmployees();
  co_await std::move(loading);
}

const Provider<EmployeesNotifier> employeesProvider("employeesProvider",
                                                    [](Ref& ref) { return std::make_unique<EmployeesNotifier>(ref); });

// ---- current period ---------------------------------------------------------

CurrentPeriodNotifier::CurrentPeriodNotifier(Ref ref) : Notifier(std::nullopt), ref_(ref) {
  using namespace payroll_holders;
  // Until this read ends the state is empty as well, so loaded_ is what tells "not read yet" from
  // "no active period".
  detach(checkActivePeriod(), "CurrentPeriodNotifier::checkActivePeriod");
}

QCoro::Task<void> CurrentPeriodNotifier::whenLoaded() {
  using namespace payroll_holders;
  if (loaded_) co_return;
  QPointer<CurrentPeriodNotifier> self(this);
  // The condition holds while the wait must go on. It turns false when the period has been read
  // and also when the notifier is gone, so that a waiter is not left hanging.
  settings_detail::LoadedWait wait{this, [self] { return self && !self->loaded_; }};
  co_await wait;
}

QCoro::Task<void> CurrentPeriodNotifier::checkActivePeriod() {
  using namespace payroll_holders;
  QPointer<CurrentPeriodNotifier> self(this);
  std::optional<PayrollPeriod> active;
  std::exception_ptr failure;
  try {
    auto reading =
        ref_.read(payrollRepositoryProvider).run([](PayrollPeriodsRepository& r) { return r.getActivePeriod(); });
    active = co_await std::move(reading);
  } catch (...) {
    // Kept for later so that the state can be settled first; it is rethrown at the end of the
    // method.
    failure = std::current_exception();
  }
  if (!self) co_return;
  // A failed first read still ends "loading": the card shows no period and
  // the open re-checks inside its transaction.
  loaded_ = true;
  // After a failure the value is still empty, so watchers see no period even if one was shown
  // before.
  setState(std::move(active));
  // The caller learns of the failure only once the state is published; for the read started by the
  // constructor that is the detached task.
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<bool> CurrentPeriodNotifier::openPeriod(QString name) {
  using namespace payroll_holders;
  // A shortcut for a period already known. Before the first read has finished it does not apply,
  // and the answer is left to openNewPeriod inside the transaction.
  if (loaded_ && state()) co_return false;
  QPointer<CurrentPeriodNotifier> self(this);
  std::optional<QString> periodName = name;
  auto opening = ref_.read(payrollRepositoryProvider).transaction([periodName](PayrollPeriodsRepository& r) {
    return r.openNewPeriod(periodName);
  });
  const std::optional<qint64> id = co_await std::move(opening);
  if (!self) co_return id.has_value();
  // The new period is read back from the database instead of being put together here, so the state
  // holds the row as stored.
  auto checking = checkActivePeriod();
  co_await std::move(checking);
  // An empty id means that no period was opened, reported as false.
  co_return id.has_value();
}

// Builds the report from live data, stores it together with the closing, and only then sends and
// prints it. None is returned when there is no period or when building or storing fails; later
// mail and print problems are carried in the result, as the period stays closed whatever they say.
QCoro::Task<std::optional<PayrollCloseResult>> CurrentPeriodNotifier::closePeriod(PrintContext context, bool print,
                                                                                  bool email) {
  if (!state()) co_return std::nullopt;
  QPointer<CurrentPeriodNotifier> self(this);
  // A copy, since the state can change during the waits below.
  const PayrollPeriod period = *state();
  PayrollReportService& service = ref_.read(payrollReportServiceProvider);
  std::optional<PayrollReportData> data;
  try {
    // One moment serves both the report and the closing time, so the two agree.
    const QDateTime now = TimeSource::current().localNow();
    auto building = service.buildLive(period, now);
    PayrollReportData built = co_await std::move(building);
    const QString text = QString::fromStdString(built.toJsonText());
    const double total = built.totalPayroll;
    const qint64 id = period.id;
    auto storing =
        ref_.read(payrollRepositoryProvider).transaction([id, now, text, total](PayrollPeriodsRepository& r) {
          // Exactly one row must have been closed. Any other count throws, so the close is
          // reported as failed and no mail or print follows.
          if (r.closePeriod(id, now, text, total) != 1) throw std::runtime_error("el periodo de planilla ya no existe");
          return 0;
        });
    co_await std::move(storing);
    // Set only after the transaction succeeded, so data being present below means that the period
    // is closed.
    data = std::move(built);
  } catch (...) {
    // The details go to the console; the caller only gets an empty result.
    Console::print(QString::fromUtf16(kPayrollCloseFailedConsole) + currentExceptionText());
    Console::print(currentStackTrace());
  }
  if (!data) co_return std::nullopt;
  if (self) {
    loaded_ = true;
    // The active period is known to be closed now, so the state is cleared without another read.
    // Providers built on activePeriodId rebuild from this.
    setState(std::nullopt);
  }
  // Closed periods are listed with their snapshot figures.
  ref_.invalidate(pastEmployeePeriodsProvider);

  PayrollCloseResult result;
  result.emailRequested = email;
  result.printRequested = print;
  // Mail and print are independent: an error returned by the first is noted and the second is
  // still tried. Both use the report that was stored, not freshly read data.
  if (email) {
    auto sending = service.sendEmail(*data);
    result.emailError = co_await std::move(sending);
  }
  if (print) {
    auto printing = service.printReport(*data, context);
    result.printError = co_await std::move(printing);
  }
  co_return result;
}

const Provider<CurrentPeriodNotifier> currentPeriodProvider("currentPeriodProvider", [](Ref& ref) {
  return std::make_unique<CurrentPeriodNotifier>(ref);
});

// ---- movements --------------------------------------------------------------

QCoro::Task<bool> MovementsNotifier::registerMovement(std::optional<QString> authorizedBy, Employee employee,
                                                      std::optional<QString> note, MovementType type, double amount) {
  // Read and not watched, as only the period at the moment of saving matters. Without one nothing
  // is written.
  const auto& period = ref_.read(currentPeriodProvider).state();
  if (!period) co_return false;
  const qint64 periodId = period->id;
  const qint64 employeeId = employee.id;
  const QDateTime now = TimeSource::current().localNow();
  // A copy kept in the coroutine, so the invalidations after the wait do not go through the
  // notifier's own member.
  Ref ref = ref_;
  auto inserting = ref.read(appDatabaseProvider).transaction([=](AppDatabase& d) {
    // The period may have closed since the screen read it.
    const std::optional<PayrollPeriod> stored = d.member<PayrollPeriodsRepository>().getPeriod(periodId);
    // Check and insert share one transaction, so the period cannot be closed between them. A
    // period that is missing or no longer active gives false, the same answer as having none.
    if (!stored || stored->status != PeriodStatus::active) return false;
    d.member<EmployeeMovementsRepository>().addMovement(
        EmployeeMovementsCompanion::insert(employeeId, periodId, amount, type, Value<QString>::fromOptional(note),
                                           Value<QString>::fromOptional(authorizedBy), Value<QDateTime>(now)));
    return true;
  });
  const bool written = co_await std::move(inserting);
  if (!written) co_return false;
  // The new movement changes both the salary and the list of movements, so both are dropped and
  // read again. Nothing is dropped when no row was written.
  ref.invalidate(employeeCurrentSalaryProvider(EmployeeKey{employee}));
  ref.invalidate(employeeHistoryProvider(employeeId));
  co_return true;
}

const Provider<MovementsNotifier> movementsNotifierProvider("movementsNotifierProvider", [](Ref& ref) {
  return std::make_unique<MovementsNotifier>(ref);
});

// ---- derived ----------------------------------------------------------------

const Provider<StreamNotifier<std::vector<PayrollPeriod>>> closedPayrollPeriodsProvider(
    "closedPayrollPeriodsProvider", [](Ref& ref) {
      AppDatabase* db = &ref.watch(appDatabaseProvider);
      using Rows = std::vector<PayrollPeriod>;
      // Turns a database watch into a stream: new rows go to the sink as data, and a failed query
      // goes there as an error.
      return std::make_unique<StreamNotifier<Rows>>([db](StreamSink<Rows> sink) {
        auto watch = PayrollPeriodsRepository::watchClosedPeriods(*db);
        watch->setListener([sink](const Rows& rows) { sink.data(rows); });
        QObject::connect(watch.get(), &WatchBase::failed,
                         [sink](const QString& message) { sink.error(AsyncError::fromMessage(message)); });
        // The lambda does nothing when called; it is there to hold the watch. Without this capture
        // the watch would lose its last owner when the function returns and the updates would
        // stop.
        return StreamNotifier<Rows>::Cancel([watch] {});
      });
    });

const AutoDisposeProviderFamily<FutureNotifier<std::vector<EmployeeMovement>>, qint64> employeeHistoryProvider(
    "employeeHistoryProvider", [](Ref& ref, qint64 employeeId) {
      // The active period is watched here while the repository is only read, so opening or closing
      // a period rebuilds the history. With no period it becomes empty.
      const std::optional<qint64> periodId = payroll_holders::activePeriodId(ref);
      return std::make_unique<FutureNotifier<std::vector<EmployeeMovement>>>(
          payroll_holders::readHistory(ref.read(movementsRepositoryProvider), employeeId, periodId));
    });

// Unlike the history above this is not an auto-dispose family, so a computed salary stays cached
// until the period changes or registerMovement invalidates it.
const ProviderFamily<FutureNotifier<double>, EmployeeKey> employeeCurrentSalaryProvider(
    "employeeCurrentSalaryProvider", [](Ref& ref, const EmployeeKey& key) {
      const std::optional<qint64> periodId = payroll_holders::activePeriodId(ref);
      return std::make_unique<FutureNotifier<double>>(
          payroll_holders::readCurrentSalary(ref.read(movementsRepositoryProvider), key.row, periodId));
    });

const ProviderFamily<FutureNotifier<std::vector<EmployeePeriodHistory>>, qint64> pastEmployeePeriodsProvider(
    "pastEmployeePeriodsProvider", [](Ref& ref, qint64 employeeId) {
      // Only read, with nothing watched, so the list does not follow changes by itself;
      // closePeriod invalidates the provider when a new closed period has to appear.
      return std::make_unique<FutureNotifier<std::vector<EmployeePeriodHistory>>>(
          payroll_holders::readPast(&ref.read(appDatabaseProvider), employeeId));
    });

#include "moc_payroll_providers.cpp"
