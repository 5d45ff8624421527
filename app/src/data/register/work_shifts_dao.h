#pragma once
// Data access of `work_shifts` and `work_shift_details`. Worker side: call
// only inside a unit of work.

#include "domain/register/work_shift_model.h"

#include <QDateTime>
#include <optional>
#include <stdexcept>
#include <vector>

class AppDatabase;
struct WorkShiftDetailsCompanion;

class ShiftNotOpenError : public std::runtime_error {
public:
  explicit ShiftNotOpenError(qint64 shiftId);
};

class WorkShiftsDao {
public:
  explicit WorkShiftsDao(AppDatabase& db) : db_(db) {}

  // A new open shift with reported cash and difference 0.0.
  qint64 createShift(qint64 closureId, std::optional<QString> observations, const QDateTime& startTime, qint64 userId,
                     double openingAmount);
  // The user's open shift in the closure; TooManyRowsError when there are several.
  std::optional<WorkShiftModel> getOpenShiftByUser(qint64 closureId, qint64 userId);
  std::optional<WorkShiftModel> getShiftById(qint64 shiftId);
  // Newest first.
  std::vector<WorkShiftModel> getAllShiftsByClosure(qint64 closureId);
  // Closes the shift only while it is open; a shift that is not open (already
  // closed, or unknown) is refused with ShiftNotOpenError and nothing changes.
  void closeShift(const QDateTime& endTime, std::optional<QString> observations, qint64 shiftId, double difference,
                  double reportedCash);
  // One batch; nothing for an empty list.
  void insertShiftDetails(const std::vector<WorkShiftDetailsCompanion>& details);
  std::vector<WorkShiftDetailModel> getDetailsByShiftId(qint64 shiftId);

private:
  AppDatabase& db_;
};
