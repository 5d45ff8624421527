/*
 * Seeds the app database with staff, movements and closed pay periods, and opens the payroll sheet
 * and modals over them. Each entry pairs a name with a function taking a Ref; those that need data
 * start a coroutine and detach it, so the function returns before the rows exist. Periods and
 * movements go through their providers, while employee rows and the changes made after a close are
 * written to the database directly. The order is fixed: staff, current period loaded, period
 * opened, movements, close, and a modal last.
 */
#include "gallery_dialogs.h"

#include "base/async/detach.h"
#include "store/engine/app_database.h"
#include "data/payroll/employees_dao.h"
#include "state/shell/app_database_provider.h"
#include "state/payroll/payroll_providers.h"
#include "ui/payroll/employee_form_side_sheet.h"
#include "ui/payroll/employee_financial_modal.h"
#include "ui/payroll/past_periods_modal.h"
#include "services/printing/print_context.h"
#include "ui/shell/dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Returns the first widget of type T among those the application holds, shown or not, or nullptr.
// With two of the same type alive, which one comes back is not defined.
template <class T>
T* shownPayrollDialog() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* t = dynamic_cast<T*>(w)) return t;
  return nullptr;
}

// The new-employee sheet with a name typed; with `pickExit`, the date picker
// opened on "Fecha de Salida" over it.
void openEmployeeForm(Ref ref, bool pickExit) {
  // The close callback needs the sheet, which does not exist until its constructor returns. The
  // shared holder is filled right after, and its QPointer turns null when the sheet is destroyed,
  // so a late callback does nothing.
  auto holder = std::make_shared<QPointer<QWidget>>();
  auto* sheet = new EmployeeFormSideSheet(ref, std::nullopt, [holder] {
    if (*holder) closeDialog(holder->data());
  });
  *holder = sheet;
  sheet->nameField()->setText(QStringLiteral("Marisol Jiménez"));
  detach(showSideSheet<bool>(ref, sheet), QStringLiteral("gallery employee form"));
  if (!pickExit) return;
  // Runs on a later pass of the event loop, after the sheet has been handed to showSideSheet. The
  // sheet is looked up again instead of captured, so one that is already gone is skipped.
  QTimer::singleShot(0, [] {
    if (auto* s = shownPayrollDialog<EmployeeFormSideSheet>()) s->exitDateField()->click();
  });
}

// A small staff (one inactive, one without a position) for the payroll lists;
// with `modal`, an open period, movements for the first one and its modal.
QCoro::Task<void> seedStaff(Ref ref, bool modal) {
  // The staff table lives inside the lambda, which captures nothing, so its rows do not depend on
  // the coroutine's locals.
  auto inserting = ref.read(appDatabaseProvider).run([](AppDatabase& d) {
    const struct {
      const char* name;
      const char* position;
      double base;
      bool active;
    } staff[] = {{"Marisol Jiménez Vargas", "Panadera", 320000, true},
                 {"Luis Alberto Mora", "Repartidor", 280000, true},
                 {"Ana Quesada", nullptr, 250000, true},
                 {"Carlos Rojas Solano", "Cajero", 260000, false},
                 {"Sofía Brenes", "Pastelera", 300000, true}};
    for (const auto& e : staff)
      d.member<EmployeesDao>().insertEmployee(EmployeesCompanion::insert(
          QString::fromUtf8(e.name), {}, {}, {}, {},
          Value<QString>::fromOptional(e.position ? std::optional<QString>(QString::fromUtf8(e.position))
                                                  : std::nullopt),
          e.base, {}, {}, e.active));
    return 0;
  });
  co_await std::move(inserting);
  // The rows went in through the DAO, so the provider is told to load after the insert has
  // finished; the front() below relies on that result.
  auto loading = ref.read(employeesProvider).loadEmployees();
  co_await std::move(loading);
  if (!modal) co_return;
  // front() needs a non-empty list. The employee is copied, because it is used across the
  // suspensions below, and is whichever one the provider lists first.
  const Employee first = ref.read(employeesProvider).state().front();
  auto waiting = ref.read(currentPeriodProvider).whenLoaded();
  co_await std::move(waiting);
  auto opening = ref.read(currentPeriodProvider).openPeriod(QStringLiteral("Quincena"));
  co_await std::move(opening);
  // The amounts are all positive, even for the deduction: the type travels beside the amount. The
  // array is a local of the coroutine, so it survives each co_await in the loop.
  const struct {
    MovementType type;
    double amount;
    const char* note;
  } moves[] = {{MovementType::vale, 15000, "Adelanto para el bus"},
               {MovementType::bono, 12000, "2.5 horas extra"},
               {MovementType::abono, 5000, nullptr},
               {MovementType::deduccion, 3000, "Faltante de caja"}};
  // Each registration is awaited before the next starts, so the movements are registered in table
  // order.
  for (const auto& m : moves) {
    auto registering = ref.read(movementsNotifierProvider)
                           .registerMovement(QStringLiteral("admin"), first,
                                             m.note ? std::optional<QString>(QString::fromUtf8(m.note)) : std::nullopt,
                                             m.type, m.amount);
    co_await std::move(registering);
  }
  // Detached, so the seeding ends without waiting for the modal to be closed.
  detach(showDialog<bool>(ref, new EmployeeFinancialModal(ref, first)), QStringLiteral("gallery financial modal"));
}

// Period `index` of the seed, as stored after its close: a fortnight from
// 1/1/2026 on, and its statuses. Each change is written on its own, as the
// service writes them.
QCoro::Task<void> shapeClosedPeriod(Ref ref, qint64 id, int index) {
  auto writing = ref.read(appDatabaseProvider).run([id, index](AppDatabase& d) {
    const QSet<QString> periods{QStringLiteral("payroll_periods")};
    // Index 0 starts on 1 January, 1 on the 16th, 2 on the 31st and 3 on 15 February.
    const QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addDays(15 * index);
    // Ends at 23:00 on the fifteenth day, so index 0 ends on 15 January, an hour before index 1
    // starts.
    const QDateTime end = start.addDays(14).addSecs(23 * 3600);
    d.customUpdate(QStringLiteral("UPDATE payroll_periods SET start_date = ?, end_date = ? WHERE id = ?"),
                   {start.toSecsSinceEpoch(), end.toSecsSinceEpoch(), id}, periods);
    // The period was opened with a name, so the name has to be cleared along with the report.
    if (index == 0)
      d.customUpdate(QStringLiteral("UPDATE payroll_periods SET report_json = NULL, name = NULL WHERE id = ?"), {id},
                     periods);
    // Index 1 has no branch of its own: apart from its dates it stays as the close left it.
    if (index == 2)
      d.customUpdate(QStringLiteral("UPDATE payroll_periods SET email_status = 'failed', email_error = "
                                    "'Sin conexión a internet.', print_status = 'failed' WHERE id = ?"),
                     {id}, periods);
    if (index == 3) {
      // For index 3 the end is 1 March at 23:00, so the e-mail is sent at 23:17 and the print
      // follows at 23:18.
      const qint64 sentAt = end.addSecs(17 * 60).toSecsSinceEpoch();
      d.customUpdate(QStringLiteral("UPDATE payroll_periods SET email_status = 'sent', email_sent_at = ?, "
                                    "print_status = 'printed', printed_at = ? WHERE id = ?"),
                     {sentAt, sentAt + 60, id}, periods);
    }
    return 0;
  });
  co_await std::move(writing);
}

// The staff, then four closed periods a fortnight apart, newest last: the
// oldest closed before the stored reports (no snapshot, no name), one never
// sent, the e-mail failed, the e-mail sent and printed. With `modal`, the past
// periods of the first employee over the page.
QCoro::Task<void> seedClosedPeriods(Ref ref, bool modal) {
  // Passing false keeps seedStaff from opening a period of its own, which would come before the
  // four opened here.
  auto staffing = seedStaff(ref, false);
  co_await std::move(staffing);
  const Employee first = ref.read(employeesProvider).state().front();
  auto waiting = ref.read(currentPeriodProvider).whenLoaded();
  co_await std::move(waiting);
  // One amount for each pass of the loop; the two sizes must stay equal.
  const double amounts[] = {15000, 22000, 9000, 30000};
  for (int i = 0; i < 4; ++i) {
    auto opening = ref.read(currentPeriodProvider).openPeriod(QStringLiteral("Quincena %1").arg(i + 1));
    co_await std::move(opening);
    // Read while the period is still open, since the id is needed after the close.
    const qint64 id = ref.read(currentPeriodProvider).state()->id;
    // Even passes register a vale (15000, 9000), odd ones a bono (22000, 30000).
    auto moving = ref.read(movementsNotifierProvider)
                      .registerMovement(QStringLiteral("admin"), first, QStringLiteral("Adelanto"),
                                        i % 2 ? MovementType::bono : MovementType::vale, amounts[i]);
    co_await std::move(moving);
    auto closing = ref.read(currentPeriodProvider).closePeriod(PrintContext::none(), false, false);
    co_await std::move(closing);
    // Awaited after the close, so these values are written over whatever the close stored.
    auto shaping = shapeClosedPeriod(ref, id, i);
    co_await std::move(shaping);
  }
  if (!modal) co_return;
  // The dates were changed by direct SQL, so anything the provider already holds for this employee
  // is dropped before the modal is built.
  ref.invalidate(pastEmployeePeriodsProvider(first.id));
  detach(showDialog<bool>(ref, new PastPeriodsModal(ref, first)), QStringLiteral("gallery past periods"));
}

}  // namespace

// Entries that share a function differ only in its flag. The two employee-form entries seed
// nothing, and payroll-staff and payroll-history seed without opening a modal.
QList<GalleryDialog> payrollDialogs() {
  return {
      {QStringLiteral("employee-form"), nullptr, [](Ref ref) { openEmployeeForm(ref, false); }},
      {QStringLiteral("employee-form:date"), nullptr, [](Ref ref) { openEmployeeForm(ref, true); }},
      {QStringLiteral("payroll-staff"), nullptr,
       [](Ref ref) { detach(seedStaff(ref, false), QStringLiteral("gallery staff")); }},
      {QStringLiteral("employee-financial"), nullptr,
       [](Ref ref) { detach(seedStaff(ref, true), QStringLiteral("gallery financial")); }},
      {QStringLiteral("payroll-history"), nullptr,
       [](Ref ref) { detach(seedClosedPeriods(ref, false), QStringLiteral("gallery payroll history")); }},
      {QStringLiteral("past-periods"), nullptr,
       [](Ref ref) { detach(seedClosedPeriods(ref, true), QStringLiteral("gallery past periods")); }},
  };
}
