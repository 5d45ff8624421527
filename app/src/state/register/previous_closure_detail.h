#pragma once
// What the detail dialog of a past closing shows: its own counted rows only,
// the rows worth a line, the totals in cents, the cashier label, the deposit
// test of a movement and the shifts with their lines and movements.
//
//   const auto rows = rowsOfClosure(ref.read(fiscalClosureDetailProvider).state().details, closing.id);
//   const auto shifts = co_await loadShiftsWithDetails(ref, closing.id);

#include "base/state/provider_container.h"
#include "domain/register/cash_movement_model.h"
#include "domain/register/fiscal_closure_model.h"
#include "domain/register/work_shift_model.h"

#include <QCoro/QCoroTask>
#include <vector>

// The shared detail state may hold other closings' rows (a failed load keeps
// the previous ones): only this closing's are shown.
std::vector<FiscalClosureDetailModel> rowsOfClosure(const std::vector<FiscalClosureDetailModel>& rows,
                                                    qint64 closureId);
// Rows with |expected| or |counted| above 0.01, in order.
std::vector<FiscalClosureDetailModel> shownDetailRows(const std::vector<FiscalClosureDetailModel>& rows);
struct DetailTotals {
  double expected = 0.0;
  double counted = 0.0;
  double difference = 0.0;
};
// Over every row, the hidden ones included.
DetailTotals detailTotals(const std::vector<FiscalClosureDetailModel>& rows);
// "add" or "ingreso" in any case: a deposit; anything else a withdrawal.
bool isDepositType(const QString& type);

// "Sin turnos registrados", the user's name (or "Cajero #" + id), or
// "Varios (n turnos)". A failed read passes on.
QCoro::Task<QString> resolveCashierLabel(Ref ref, qint64 closureId);

struct ShiftWithDetails {
  WorkShiftModel shift;
  QString cashierLabel;
  std::vector<WorkShiftDetailModel> lines;
  std::vector<CashMovementModel> movements;  // this shift's, newest first
};
// The closing's shifts (newest start first), each user read once per load.
// `userReads`, when given, counts the user rows read. A failed read passes on.
QCoro::Task<std::vector<ShiftWithDetails>> loadShiftsWithDetails(Ref ref, qint64 closureId, int* userReads = nullptr);
