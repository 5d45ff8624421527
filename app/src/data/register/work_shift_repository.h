#pragma once
// Work shifts: opening, the expected totals per payment method, and the close
// with its counted lines. Worker side: call only inside a unit of work.

#include "domain/register/amounts_by_method.h"
#include "domain/register/work_shift_model.h"

#include <optional>
#include <vector>

class AppDatabase;
class WorkShiftsDao;

class WorkShiftRepository {
public:
  static const char* const kUnknownMethodName;  // "Desconocido"

  explicit WorkShiftRepository(AppDatabase& db);

  // The user's open shift in the closure, or a new one (nothing written then).
  qint64 openShift(qint64 closureId, std::optional<QString> observations, qint64 userId, double openingAmount);
  std::optional<WorkShiftModel> getOpenShiftByUser(qint64 closureId, qint64 userId);
  std::optional<WorkShiftModel> getShiftById(qint64 shiftId);
  std::vector<WorkShiftModel> getShiftsByClosure(qint64 closureId);
  // Whether any shift is open in an open closing.
  bool anyOpenShiftInOpenClosure();
  std::vector<WorkShiftDetailModel> getShiftDetails(qint64 shiftId);
  // What the register should hold for the shift per method name: every method
  // at 0, the opening amount into "Efectivo", payments and signed movements
  // added; zero entries dropped except "Efectivo".
  AmountsByMethod getShiftTotalsBreakdown(qint64 shiftId);
  // Closes the shift and stores one counted line per expected entry, in one
  // transaction: the counted amounts are never lost to a half-done close.
  void closeShift(const AmountsByMethod& counted, const AmountsByMethod& expected, std::optional<QString> observations,
                  qint64 shiftId, double difference, double reportedCash);

private:
  AppDatabase& db_;
  WorkShiftsDao& dao_;
};
