/*
 * Prepares a past closing's detail data in two ways: plain functions filter and total rows already
 * in memory, while coroutines read shifts, users and movements through the repositories and
 * providers. Both coroutines name a cashier through the same helper, so a missing user reads alike
 * in each. Nothing is cached between calls.
 */
#include "state/register/previous_closure_detail.h"

#include "store/engine/app_database.h"
#include "data/access/user_repository.h"
#include "store/access/users_table.h"
#include "data/register/work_shift_repository.h"
#include "state/shell/data_access_providers.h"
#include "state/register/cash_movement_provider.h"
#include "state/settings/settings_access_providers.h"

#include <QHash>
#include <cmath>

namespace {

QCoro::Task<QString> userLabel(Ref ref, qint64 userId) {
  auto read = ref.read(userRepositoryProvider).run([userId](UserRepository& r) { return r.getUserById(userId); });
  const auto user = co_await std::move(read);
  // A user row that no longer exists still gives a label: id 7 becomes "Cajero #7".
  QString label = user ? user->username : QStringLiteral("Cajero #") + QString::number(userId);
  co_return label;
}

}  // namespace

std::vector<FiscalClosureDetailModel> rowsOfClosure(const std::vector<FiscalClosureDetailModel>& rows,
                                                    qint64 closureId) {
  std::vector<FiscalClosureDetailModel> out;
  for (const auto& r : rows)
    if (r.closureId == closureId) out.push_back(r);
  return out;
}

std::vector<FiscalClosureDetailModel> shownDetailRows(const std::vector<FiscalClosureDetailModel>& rows) {
  std::vector<FiscalClosureDetailModel> out;
  // Either amount is enough, and the limit itself is excluded: expected 0 with counted 5 is shown,
  // while 0.01 in both is hidden.
  for (const auto& r : rows)
    if (std::fabs(r.expectedAmount) > 0.01 || std::fabs(r.countedAmount) > 0.01) out.push_back(r);
  return out;
}

DetailTotals detailTotals(const std::vector<FiscalClosureDetailModel>& rows) {
  // Summed as exact values, rounded once: 0.005 hidden rows still count.
  long double expected = 0, counted = 0, difference = 0;
  for (const auto& r : rows) {
    expected += r.expectedAmount;
    counted += r.countedAmount;
    // Adds up the stored differences; it is not derived from the two other totals.
    difference += r.difference;
  }
  return {double(expected), double(counted), double(difference)};
}

bool isDepositType(const QString& type) {
  // Lower-cased first and matched as a substring, so "ADD" and "Ingreso manual" both count as
  // deposits.
  const QString t = type.toLower();
  return t.contains(QLatin1String("add")) || t.contains(QLatin1String("ingreso"));
}

QCoro::Task<QString> resolveCashierLabel(Ref ref, qint64 closureId) {
  auto read = ref.read(workShiftRepositoryProvider).run([closureId](WorkShiftRepository& r) {
    return r.getShiftsByClosure(closureId);
  });
  const std::vector<WorkShiftModel> shifts = co_await std::move(read);
  if (shifts.empty()) co_return QStringLiteral("Sin turnos registrados");
  // The number is of shifts, not of people: three shifts of one cashier still give "Varios (3
  // turnos)". No user is read in this case.
  if (shifts.size() > 1)
    co_return QStringLiteral("Varios (") + QString::number(shifts.size()) + QStringLiteral(" turnos)");
  auto label = userLabel(ref, shifts.front().userId);
  QString text = co_await std::move(label);
  co_return text;
}

QCoro::Task<std::vector<ShiftWithDetails>> loadShiftsWithDetails(Ref ref, qint64 closureId, int* userReads) {
  const auto shiftsAccess = ref.read(workShiftRepositoryProvider);
  auto readShifts = shiftsAccess.run([closureId](WorkShiftRepository& r) { return r.getShiftsByClosure(closureId); });
  const std::vector<WorkShiftModel> shifts = co_await std::move(readShifts);
  auto readMovements = ref.read(cashMovementProvider).getMovementsByClosure(closureId);
  // The closing's movements are read once and matched to the shifts in memory, which avoids one
  // read per shift.
  const std::vector<CashMovementModel> movements = co_await std::move(readMovements);
  QHash<qint64, QString> labels;
  std::vector<ShiftWithDetails> out;
  for (const WorkShiftModel& shift : shifts) {
    ShiftWithDetails entry;
    entry.shift = shift;
    // Two shifts of user 7 cause one read, and the counter rises by one. The counter is written
    // after earlier suspensions, so the caller must keep it alive until the task completes.
    if (!labels.contains(shift.userId)) {
      if (userReads) ++*userReads;
      auto reading = userLabel(ref, shift.userId);
      QString label = co_await std::move(reading);
      labels.insert(shift.userId, label);
    }
    entry.cashierLabel = labels.value(shift.userId);
    const qint64 shiftId = shift.id;
    // Awaited inside the loop, so lines are read one shift at a time and the result keeps the
    // order of the shifts.
    auto readLines = shiftsAccess.run([shiftId](WorkShiftRepository& r) { return r.getShiftDetails(shiftId); });
    std::vector<WorkShiftDetailModel> lines = co_await std::move(readLines);
    entry.lines = std::move(lines);
    // A movement without a shift id joins no entry; the others keep the order in which they were
    // read.
    for (const CashMovementModel& m : movements)
      if (m.workShiftId && *m.workShiftId == shift.id) entry.movements.push_back(m);
    out.push_back(std::move(entry));
  }
  co_return out;
}
