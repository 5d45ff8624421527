/*
 * Keeps a shift's row from opening to close, along with its counted lines. The status text carries
 * the state: createShift writes "open", closeShift turns it into "closed", and both
 * getOpenShiftByUser and closeShift match on "open", so these literals must stay the same.
 * closeShift and insertShiftDetails are separate calls with no transaction of their own here; the
 * caller's has to span both if the close and its lines are to stand or fall together.
 */
#include "data/register/work_shifts_dao.h"

#include "store/engine/database_records.h"
#include "store/register/work_shift_details_table.h"
#include "store/register/work_shifts_table.h"

qint64 WorkShiftsDao::createShift(qint64 closureId, std::optional<QString> observations, const QDateTime& startTime,
                                  qint64 userId, double openingAmount) {
  WorkShiftsCompanion c = WorkShiftsCompanion::insert(closureId, userId, startTime);
  c.openingAmount = openingAmount;
  // Starting values only: closeShift overwrites both, and it is also what sets the end time.
  c.reportedCash = 0.0;
  c.difference = 0.0;
  c.status = QStringLiteral("open");
  c.observations = Value<QString>::fromOptional(std::move(observations));
  return db_.insert(c);
}

// A user's closed shifts in the same closure do not match. createShift makes no such check itself,
// so look here before opening one.
std::optional<WorkShiftModel> WorkShiftsDao::getOpenShiftByUser(qint64 closureId, qint64 userId) {
  const auto row = db_.selectFrom<WorkShift>()
                       .where(Where::eq(WorkShiftsTable::fiscalClosureId(), closureId) &&
                              Where::eq(WorkShiftsTable::userId(), userId) &&
                              Where::eq(WorkShiftsTable::status(), QStringLiteral("open")))
                       .getSingleOrNull();
  if (!row) return std::nullopt;
  return WorkShiftModel::fromRow(*row);
}

std::optional<WorkShiftModel> WorkShiftsDao::getShiftById(qint64 shiftId) {
  const auto row = db_.selectFrom<WorkShift>().where(Where::eq(WorkShiftsTable::id(), shiftId)).getSingleOrNull();
  if (!row) return std::nullopt;
  return WorkShiftModel::fromRow(*row);
}

std::vector<WorkShiftModel> WorkShiftsDao::getAllShiftsByClosure(qint64 closureId) {
  std::vector<WorkShiftModel> out;
  // The true asks for descending order: shifts begun at 08:00 and 16:00 come back with 16:00
  // first.
  for (const WorkShift& s : db_.selectFrom<WorkShift>()
                                .where(Where::eq(WorkShiftsTable::fiscalClosureId(), closureId))
                                .orderBy(WorkShiftsTable::startTime(), true)
                                .get())
    out.push_back(WorkShiftModel::fromRow(s));
  return out;
}

// toStdString gives UTF-8, so what() must be read as UTF-8 to keep the accents.
ShiftNotOpenError::ShiftNotOpenError(qint64 shiftId)
    : std::runtime_error(QStringLiteral("El turno #%1 ya está cerrado.").arg(shiftId).toStdString()) {}

void WorkShiftsDao::closeShift(const QDateTime& endTime, std::optional<QString> observations, qint64 shiftId,
                               double difference, double reportedCash) {
  WorkShiftsCompanion c;
  c.endTime = endTime;
  c.reportedCash = reportedCash;
  c.difference = difference;
  c.observations = Value<QString>::fromOptional(std::move(observations));
  c.status = QStringLiteral("closed");
  // The status test and the write are one statement: a second close finds no open row.
  const auto changed = db_.update(c, Where::eq(WorkShiftsTable::id(), shiftId) &&
                                         Where::eq(WorkShiftsTable::status(), QStringLiteral("open")));
  // Throwing, instead of returning the count, stops a caller that closes first from storing
  // counted lines for a shift it did not close.
  if (changed == 0) throw ShiftNotOpenError(shiftId);
}

void WorkShiftsDao::insertShiftDetails(const std::vector<WorkShiftDetailsCompanion>& details) {
  if (details.empty()) return;
  db_.insertAll(details);
}

// No order is asked for, so callers must not rely on one; a shift without lines gives an empty
// list.
std::vector<WorkShiftDetailModel> WorkShiftsDao::getDetailsByShiftId(qint64 shiftId) {
  std::vector<WorkShiftDetailModel> out;
  for (const WorkShiftDetail& d :
       db_.selectFrom<WorkShiftDetail>().where(Where::eq(WorkShiftDetailsTable::workShiftId(), shiftId)).get())
    out.push_back(WorkShiftDetailModel::fromRow(d));
  return out;
}
