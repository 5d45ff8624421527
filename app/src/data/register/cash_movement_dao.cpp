/*
 * Reads and writes rows of the cash movements table through the typed query builder. The two list
 * reads share one shape, a filter on one column and an order by creation time, while an insert
 * stamps the row itself and fetches it again by its new id. Nothing is kept between calls except
 * the database reference, so statements that belong together rely on the caller's unit of work.
 */
#include "data/register/cash_movement_dao.h"

#include "base/time/time_source.h"
#include "store/engine/database_records.h"
#include "store/register/cash_movements_table.h"

std::vector<CashMovement> CashMovementDao::getByClosure(qint64 closureId) {
  // The true flag asks for descending order, which puts the newest movement first.
  return db_.selectFrom<CashMovement>()
      .where(Where::eq(CashMovementsTable::closureId(), closureId))
      .orderBy(CashMovementsTable::createdAt(), true)
      .get();
}

std::vector<CashMovement> CashMovementDao::getByWorkShift(qint64 workShiftId) {
  return db_.selectFrom<CashMovement>()
      .where(Where::eq(CashMovementsTable::workShiftId(), workShiftId))
      .orderBy(CashMovementsTable::createdAt(), true)
      .get();
}

std::optional<CashMovement> CashMovementDao::getById(qint64 id) {
  auto rows = db_.selectFrom<CashMovement>().where(Where::eq(CashMovementsTable::id(), id)).get();
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

CashMovement CashMovementDao::insertMovement(qint64 closureId, std::optional<QString> description, bool personalExpense,
                                             std::optional<qint64> methodId, const QString& type, double amount,
                                             qint64 userId, std::optional<qint64> workShiftId) {
  CashMovementsCompanion c;
  c.closureId = closureId;
  c.methodId = Value<qint64>::fromOptional(methodId);
  c.userId = userId;
  c.amount = amount;
  c.type = type;
  c.description = Value<QString>::fromOptional(std::move(description));
  c.createdAt = TimeSource::current().localNow();
  c.workShiftId = Value<qint64>::fromOptional(workShiftId);
  c.isPersonalExpense = personalExpense;
  // Read back by the new id, so the caller also gets the columns that are not set here, such as
  // the id itself.
  const qint64 id = db_.insert(c);
  return db_.selectFrom<CashMovement>().where(Where::eq(CashMovementsTable::id(), id)).getSingle();
}

int CashMovementDao::setPersonalExpense(qint64 movementId, bool personalExpense) {
  // Only the flag is set, so the update leaves the other columns alone. The result is 0 when no
  // movement has this id.
  CashMovementsCompanion c;
  c.isPersonalExpense = personalExpense;
  return db_.update(c, Where::eq(CashMovementsTable::id(), movementId));
}
