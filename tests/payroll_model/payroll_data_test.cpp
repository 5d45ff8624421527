// Payroll data and holders over a temp database: the two sums of movements,
// the period's life, movements, employees and the closed periods list.

#include "payroll_fixture.h"

#include "store/engine/db_errors.h"
#include "store/engine/watch.h"
#include "data/payroll/employee_movements_repository.h"
#include "data/payroll/payroll_periods_repository.h"

namespace {

using namespace payroll_test;

// Adds nothing to PayrollTest beyond a suite name of its own. GoogleTest builds a new fixture
// object for each test, so every test here starts with a fresh temp database and with the clock at
// 9:00 on 7 January 2026.
class PayrollDataTest : public PayrollTest {};

// Compares two sums over the same movements. getNetBalance() leaves out pagoNomina, because paying
// the salary does not change what was earned, while netMovementTotal() adds it. In the report's
// example -50000 + 20000 gives -30000, and the payment of 100000 lifts the history total to 70000.
TEST_F(PayrollDataTest, NetImpactAndHistoryTotalOfOnePeriod) {
  struct Case {
    const char* name;
    std::vector<std::pair<MovementType, double>> movements;
    double netImpact;
    double historyTotal;
  };
  const Case cases[] = {
      {"no movements", {}, 0.0, 0.0},
      {"a payroll payment counts only in the history", {{MovementType::pagoNomina, 50000}}, 0.0, 50000.0},
      {"vale and bono", {{MovementType::vale, 10000}, {MovementType::bono, 2500}}, -7500.0, -7500.0},
      {"abono and deduccion", {{MovementType::abono, 5000}, {MovementType::deduccion, 1200.5}}, 3799.5, 3799.5},
      {"the report's example",
       {{MovementType::vale, 50000}, {MovementType::bono, 20000}, {MovementType::pagoNomina, 100000}},
       -30000.0,
       70000.0},
      {"cents add up exactly",
       {{MovementType::abono, 0.1}, {MovementType::abono, 0.2}, {MovementType::vale, 0.3}},
       0.0,
       0.0},
  };
  const qint64 pid = openPeriod();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one open period, so each gets an employee of its own; otherwise the
    // movements of earlier cases would add to its sums.
    const Employee e = employee(QString::fromUtf8(c.name).left(90), 300000);
    int minute = 0;
    // The minute is raised before use, so the movements of a case are dated 9:01, 9:02 and so on,
    // and no two share a date.
    for (const auto& [type, amount] : c.movements) movement(e, pid, type, amount, ++minute);
    const qint64 id = e.id;
    const double net =
        runTask(db().run([id, pid](AppDatabase& d) { return EmployeeMovementsRepository(d).getNetBalance(id, pid); }));
    // The comparison is exact on purpose. Summed as plain doubles, 0.1 + 0.2 - 0.3 leaves about
    // 5.6e-17 and not 0, so the cents case fails if the amounts are simply added up.
    EXPECT_EQ(net, c.netImpact);
    // The figures stay at their defaults, so the total checked below has to come from the
    // movements handed in.
    EmployeePeriodHistory history{
        periodRow(pid),
        runTask(db().run([id, pid](AppDatabase& d) { return EmployeeMovementsRepository(d).getMovements(id, pid); })),
        {}};
    EXPECT_EQ(history.netMovementTotal(), c.historyTotal);
    // The current salary is the base plus the net impact: 300000 - 7500 = 292500 for vale and
    // bono, and still 300000 after a payroll payment alone.
    EXPECT_EQ(loaded(ref().read(employeeCurrentSalaryProvider(EmployeeKey{e}))), 300000 + c.netImpact);
  }
}

// registerMovement() reports a refusal by returning false, so each refusal is checked together
// with the row count to show that nothing was written.
TEST_F(PayrollDataTest, MovementsNeedAnActivePeriodAndMoveTheCurrentSalary) {
  const Employee ana = employee(QStringLiteral("Ana"), 250000);
  // Waits for the holder's first read, so the refusal below comes from there being no active
  // period and not from a load still under way.
  runTask(period().whenLoaded());
  auto& movements = ref().read(movementsNotifierProvider);
  EXPECT_FALSE(
      runTask(movements.registerMovement(QStringLiteral("admin"), ana, std::nullopt, MovementType::vale, 5000)));
  EXPECT_EQ(count(QStringLiteral("employee_movements")), 0);
  EXPECT_EQ(loaded(ref().read(employeeCurrentSalaryProvider(EmployeeKey{ana}))), 250000.0);
  EXPECT_TRUE(historyOf(ana.id).empty());

  const qint64 pid = openPeriod();
  struct Step {
    MovementType type;
    double salaryAfter;
  };
  // Each expected salary builds on the step before, with 5000 moved every time: 250000 + 5000 =
  // 255000, then back to 250000 with the vale, and unchanged by the payroll payment.
  for (const Step& s :
       {Step{MovementType::abono, 255000}, Step{MovementType::vale, 250000}, Step{MovementType::pagoNomina, 250000}}) {
    // A minute between movements gives each its own date, which makes the newest-first order below
    // definite.
    clock_.advance(60000);
    EXPECT_TRUE(
        runTask(movements.registerMovement(QStringLiteral("admin"), ana, QStringLiteral("nota"), s.type, 5000)));
    EXPECT_EQ(loaded(ref().read(employeeCurrentSalaryProvider(EmployeeKey{ana}))), s.salaryAfter);
  }
  const std::vector<EmployeeMovement> history = historyOf(ana.id);
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history.front().type, MovementType::pagoNomina);  // newest first
  EXPECT_EQ(history.front().periodId, pid);
  // The clock has not moved since the last registration, so its present time is the date that
  // movement must carry.
  EXPECT_EQ(history.front().transactionDate, clock_.localNow());

  // A period closed behind the holder's back: nothing is written.
  sql(QStringLiteral("UPDATE payroll_periods SET status = 1"));
  EXPECT_FALSE(runTask(movements.registerMovement(std::nullopt, ana, std::nullopt, MovementType::vale, 1)));
  EXPECT_EQ(count(QStringLiteral("employee_movements")), 3);
}

// Both requests are created before either is awaited, so they overlap. The rule holds only if the
// later checks find one row in the table, whichever request won.
TEST_F(PayrollDataTest, OnlyOnePeriodIsEverActive) {
  auto& p = period();
  // Two requests before the first read has ended, then one while active.
  auto first = p.openPeriod(QStringLiteral("A"));
  auto second = p.openPeriod(QStringLiteral("B"));
  const bool a = runTask(std::move(first));
  const bool b = runTask(std::move(second));
  // Exactly one request may succeed; the test does not fix which.
  EXPECT_NE(a, b);
  EXPECT_TRUE(p.loaded());
  EXPECT_FALSE(runTask(p.openPeriod(QStringLiteral("C"))));
  EXPECT_EQ(count(QStringLiteral("payroll_periods"), QStringLiteral("status = 0")), 1);
  // Counted without a status, this also shows that the refused requests left no row of another
  // kind behind.
  EXPECT_EQ(count(QStringLiteral("payroll_periods")), 1);
  const PayrollPeriod row = *p.state();
  EXPECT_EQ(row.startDate, clock_.localNow());
  EXPECT_EQ(row.totalAmount, 0.0);
  EXPECT_FALSE(row.endDate || row.reportJson || row.emailStatus || row.printStatus);
}

// Uses one employee with a movement and one without. Closing must bring the first back to the base
// salary, and must still list the period in the past of the second.
TEST_F(PayrollDataTest, AfterACloseSalariesFallBackAndThePastIncludesThePeriod) {
  const Employee ana = employee(QStringLiteral("Ana"), 250000);
  const Employee luis = employee(QStringLiteral("Luis"), 180000);
  const qint64 pid = openPeriod();
  movement(ana, pid, MovementType::vale, 20000);
  // Read before the close: the holder must not keep the stale list.
  EXPECT_TRUE(loaded(ref().read(pastEmployeePeriodsProvider(luis.id))).empty());
  // 250000 - 20000 = 230000 while the period is open; the same holder has to give 250000 once it
  // is closed.
  EXPECT_EQ(loaded(ref().read(employeeCurrentSalaryProvider(EmployeeKey{ana}))), 230000.0);

  ASSERT_TRUE(close(false, false).has_value());
  EXPECT_FALSE(period().state().has_value());
  EXPECT_EQ(loaded(ref().read(employeeCurrentSalaryProvider(EmployeeKey{ana}))), 250000.0);
  EXPECT_TRUE(historyOf(ana.id).empty());

  const auto& past = loaded(ref().read(pastEmployeePeriodsProvider(luis.id)));
  ASSERT_EQ(past.size(), 1u);
  EXPECT_EQ(past[0].period.id, pid);
  EXPECT_TRUE(past[0].movements.empty());
  // Without movements the final pay equals the base. The last value is false because the close
  // stored a snapshot, so nothing had to be estimated.
  EXPECT_EQ(past[0].figures, (PastPeriodFigures{180000, 0, 180000, false}));
}

TEST_F(PayrollDataTest, WatchClosedPeriodsFollowsEveryCloseNewestFirst) {
  auto watch = PayrollPeriodsRepository::watchClosedPeriods(db());
  // Keeps one list of ids per delivery, so both the first answer and the last can be checked.
  std::vector<std::vector<qint64>> seen;
  watch->setListener([&seen](const std::vector<PayrollPeriod>& rows) {
    std::vector<qint64> ids;
    for (const PayrollPeriod& p : rows) ids.push_back(p.id);
    seen.push_back(ids);
  });
  // Lets the first answer, the empty list expected in seen.front(), arrive before any period
  // exists.
  settle();
  const qint64 first = openPeriod();
  // The hours between the steps give the two periods different start and end dates, so newest
  // first has one possible result.
  clock_.advance(3600000);
  ASSERT_TRUE(close(false, false));
  clock_.advance(3600000);
  const qint64 second = openPeriod();
  clock_.advance(3600000);
  ASSERT_TRUE(close(false, false));
  settle();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), std::vector<qint64>{});
  // Only the first and last deliveries are compared; how many come in between is left open.
  EXPECT_EQ(seen.back(), (std::vector<qint64>{second, first}));
}

// A failure written after a success changes the status but must leave the time of the success in
// place.
TEST_F(PayrollDataTest, StatusWritesKeepTheEarlierSuccess) {
  const qint64 pid = openPeriod();
  ASSERT_TRUE(close(false, false));
  // Runs one repository call as a unit on the database. The parameter is generic because each
  // lambda passed in has its own type.
  auto write = [this](auto f) { runTask(db().run([f](AppDatabase& d) { return f(PayrollPeriodsRepository(d)); })); };
  write([pid](PayrollPeriodsRepository r) { return r.updatePrintStatus(pid, true); });
  const QDateTime printedAt = clock_.localNow();
  clock_.advance(60000);
  write([pid](PayrollPeriodsRepository r) { return r.updatePrintStatus(pid, false); });
  write([pid](PayrollPeriodsRepository r) { return r.updateEmailStatus(pid, QStringLiteral("Sin conexión"), false); });
  PayrollPeriod row = periodRow(pid);
  EXPECT_EQ(row.printStatus, QStringLiteral("failed"));
  EXPECT_EQ(row.printedAt, printedAt);
  EXPECT_EQ(row.emailError, QStringLiteral("Sin conexión"));
  EXPECT_FALSE(row.emailSentAt.has_value());

  // The reverse direction: a success after a failure sets the sent time and clears the error text.
  write([pid](PayrollPeriodsRepository r) { return r.updateEmailStatus(pid, std::nullopt, true); });
  row = periodRow(pid);
  EXPECT_EQ(row.emailStatus, QStringLiteral("sent"));
  EXPECT_EQ(row.emailSentAt, clock_.localNow());
  EXPECT_FALSE(row.emailError.has_value());
}

TEST_F(PayrollDataTest, EditingKeepsTheStateAndDeletingWithMovementsIsRefused) {
  auto& employees = ref().read(employeesProvider);
  const Employee ana = employee(QStringLiteral("Ana"), 250000);
  runTask(employees.deactivateEmployee(ana.id));
  const Employee inactive = employeeRow(ana.id);
  EXPECT_FALSE(inactive.isActive);
  EXPECT_EQ(inactive.exitDate, clock_.localNow());

  // A day passes before the edit, so a creation date rewritten by the update would differ from the
  // one read earlier.
  clock_.advance(86400000);
  // Only the id, name and salary are set. The fields left unset, such as the position and the
  // active flag, must keep their stored values.
  EmployeesCompanion edit;
  edit.id = ana.id;
  edit.name = QStringLiteral("Ana María");
  edit.baseSalary = 280000.0;
  EXPECT_TRUE(runTask(employees.updateEmployee(edit)));
  const Employee edited = employeeRow(ana.id);
  EXPECT_EQ(edited.name, QStringLiteral("Ana María"));
  EXPECT_EQ(edited.baseSalary, 280000.0);
  EXPECT_FALSE(edited.isActive);
  EXPECT_EQ(edited.createdAt, inactive.createdAt);
  EXPECT_EQ(edited.position, inactive.position);
  edit.id = 999;
  EXPECT_FALSE(runTask(employees.updateEmployee(edit)));

  const qint64 pid = openPeriod();
  movement(ana, pid, MovementType::vale, 1000);
  // 787 is SQLite's extended code for a broken foreign key, 19 + 3 * 256: the movement row still
  // refers to the employee. Were the delete to pass, ADD_FAILURE would record it without throwing.
  try {
    runTask(employees.hardDeleteEmployee(ana.id));
    ADD_FAILURE() << "deleted an employee with movements";
  } catch (const DbError& e) {
    EXPECT_EQ(e.extendedCode(), 787);
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("FOREIGN KEY")));
  }
  // The refused delete must not drop the employee from the holder's list either. ASSERT guards the
  // index on the next line.
  ASSERT_EQ(employees.state().size(), 1u);
  EXPECT_EQ(employees.state()[0].id, ana.id);

  // The counterpart: with no movements pointing at the employee, the delete goes through and the
  // list is back to one.
  const Employee luis = employee(QStringLiteral("Luis"), 1);
  runTask(employees.hardDeleteEmployee(luis.id));
  EXPECT_EQ(employees.state().size(), 1u);
}

}  // namespace
