#pragma once
// Data access of `cash_movements`. Worker side: call only inside a unit of work.

#include <QString>
#include <optional>
#include <vector>

class AppDatabase;
struct CashMovement;

class CashMovementDao {
public:
  explicit CashMovementDao(AppDatabase& db) : db_(db) {}

  // Newest first.
  std::vector<CashMovement> getByClosure(qint64 closureId);
  std::vector<CashMovement> getByWorkShift(qint64 workShiftId);
  std::optional<CashMovement> getById(qint64 id);
  // Stored at the current local time; returns the row as stored.
  CashMovement insertMovement(qint64 closureId, std::optional<QString> description, bool personalExpense,
                              std::optional<qint64> methodId, const QString& type, double amount, qint64 userId,
                              std::optional<qint64> workShiftId);
  int setPersonalExpense(qint64 movementId, bool personalExpense);

private:
  AppDatabase& db_;
};
