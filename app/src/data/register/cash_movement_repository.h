#pragma once
// Deposits and withdrawals of the register as models. Worker side.

#include "domain/register/cash_movement_model.h"

#include <optional>
#include <vector>

class AppDatabase;
class CashMovementDao;
struct CashMovement;

class CashMovementRepository {
public:
  static const char* const kUnknownMethodName;  // "Desconocido"

  explicit CashMovementRepository(AppDatabase& db);

  // Newest first.
  std::vector<CashMovementModel> getMovementsByClosure(qint64 closureId);
  // The same rows as stored, without their method's name.
  std::vector<CashMovement> getRowsByClosure(qint64 closureId);
  // Without a shift id the user's open shift in the closure is used. One
  // transaction: nothing fails after the movement is stored.
  CashMovementModel addMovement(qint64 closureId, std::optional<QString> description, bool personalExpense,
                                std::optional<qint64> methodId, const QString& type, double amount, qint64 userId,
                                std::optional<qint64> workShiftId);
  // One statement with the values as given: no shift looked up and no
  // transaction of its own, so it joins the caller's. Returns the new id.
  qint64 addStoredAsGiven(qint64 closureId, double amount, const QString& type, std::optional<qint64> methodId,
                          std::optional<qint64> userId, const QString& description, const QDateTime& createdAt,
                          std::optional<qint64> workShiftId, bool personalExpense);
  int setPersonalExpense(qint64 movementId, bool personalExpense);
  // As stored, with its method's name; none when it is gone.
  std::optional<CashMovementModel> getMovementById(qint64 id);

private:
  AppDatabase& db_;
  CashMovementDao& dao_;
};
