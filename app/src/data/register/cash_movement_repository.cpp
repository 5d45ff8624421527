/*
 * Turns stored cash movements into models that carry the name of their payment method, and stores
 * new ones. Reads fetch the rows through the DAO and match each against the full list of payment
 * methods; a raw variant skips that step. addMovement also finds the shift to book on and runs
 * lookup, insert and name resolution as one transaction, while addStoredAsGiven inserts directly
 * with the caller's values.
 */
#include "data/register/cash_movement_repository.h"

#include "store/engine/app_database.h"
#include "data/register/cash_movement_dao.h"
#include "data/sale/payment_method_repository.h"
#include "data/register/work_shifts_dao.h"
#include "store/register/cash_movements_table.h"

const char* const CashMovementRepository::kUnknownMethodName = "Desconocido";

namespace {

QString methodNameOf(const std::optional<qint64>& methodId, const std::vector<PaymentMethodModel>& methods) {
  // A missing id and an id that matches no listed method both fall through to the placeholder
  // name, so a movement can still be shown when its method is unknown.
  if (methodId)
    for (const PaymentMethodModel& m : methods)
      if (m.id == *methodId) return m.name;
  return QString::fromUtf8(CashMovementRepository::kUnknownMethodName);
}

CashMovementModel toModel(const CashMovement& row, QString methodName) {
  // The initialisers are positional, so their order must follow the model's fields. A row stored
  // without a user comes out with user id 0.
  return CashMovementModel{row.id,        row.closureId,   row.methodId,         std::move(methodName),
                           row.amount,    row.type,        row.description,      row.userId.value_or(0),
                           row.createdAt, row.workShiftId, row.isPersonalExpense};
}

}  // namespace

CashMovementRepository::CashMovementRepository(AppDatabase& db) : db_(db), dao_(db.member<CashMovementDao>()) {}

std::vector<CashMovementModel> CashMovementRepository::getMovementsByClosure(qint64 closureId) {
  const auto rows = dao_.getByClosure(closureId);
  // Fetched once before the loop: a closure with 50 movements needs one call for the methods, not
  // 50.
  const auto methods = db_.member<PaymentMethodRepository>().getAllMethods();
  std::vector<CashMovementModel> out;
  out.reserve(rows.size());
  for (const CashMovement& row : rows) out.push_back(toModel(row, methodNameOf(row.methodId, methods)));
  return out;
}

std::vector<CashMovement> CashMovementRepository::getRowsByClosure(qint64 closureId) {
  return dao_.getByClosure(closureId);
}

CashMovementModel CashMovementRepository::addMovement(qint64 closureId, std::optional<QString> description,
                                                      bool personalExpense, std::optional<qint64> methodId,
                                                      const QString& type, double amount, qint64 userId,
                                                      std::optional<qint64> workShiftId) {
  return db_.inTransaction([&]() {
    // A shift id from the caller wins and no lookup is made. Otherwise the user's open shift in
    // this closure is taken, and without one the id stays empty and the movement is stored with no
    // shift.
    std::optional<qint64> shiftId = workShiftId;
    if (!shiftId)
      if (const auto open = db_.member<WorkShiftsDao>().getOpenShiftByUser(closureId, userId)) shiftId = open->id;
    const CashMovement row =
        dao_.insertMovement(closureId, description, personalExpense, methodId, type, amount, userId, shiftId);
    // Still inside the transaction: if loading the methods throws, the movement just inserted is
    // undone as well, so a caller that sees an error can try again without storing it twice.
    const auto methods = db_.member<PaymentMethodRepository>().getAllMethods();
    return toModel(row, methodNameOf(methodId, methods));
  });
}

int CashMovementRepository::setPersonalExpense(qint64 movementId, bool personalExpense) {
  return dao_.setPersonalExpense(movementId, personalExpense);
}

std::optional<CashMovementModel> CashMovementRepository::getMovementById(qint64 id) {
  const auto row = dao_.getById(id);
  if (!row) return std::nullopt;
  return toModel(*row, methodNameOf(row->methodId, db_.member<PaymentMethodRepository>().getAllMethods()));
}

qint64 CashMovementRepository::addStoredAsGiven(qint64 closureId, double amount, const QString& type,
                                                std::optional<qint64> methodId, std::optional<qint64> userId,
                                                const QString& description, const QDateTime& createdAt,
                                                std::optional<qint64> workShiftId, bool personalExpense) {
  // Goes past insertMovement because that one stamps the current time and needs a user; here the
  // creation time is the caller's and the user may be missing. The empty braces leave the id
  // unset, so the database assigns it.
  return db_.insert(CashMovementsCompanion::insert(closureId, amount, type, {}, Value<qint64>::fromOptional(methodId),
                                                   Value<qint64>::fromOptional(userId), Value<QString>(description),
                                                   Value<QDateTime>(createdAt),
                                                   Value<qint64>::fromOptional(workShiftId),
                                                   Value<bool>(personalExpense)));
}
