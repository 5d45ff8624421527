/*
 * Represents a cash movement in three forms that line up by position: schema columns, a row with
 * native types, and a companion with `Value` members. The order comes from `descriptor()`, and the
 * accessor indexes, struct members and `fields()` tuples all repeat it. Appending a column at the
 * end leaves existing indexes alone, whereas inserting one earlier means renumbering those after
 * it.
 */
#pragma once
// Table `cash_movements`: deposits into and withdrawals from the register during a fiscal closure.

#include "store/engine/record_kit.h"

struct CashMovementsTable {
  static const TableDescriptor& descriptor();
  // Each call goes through `descriptor()`, so the first accessor used also triggers construction
  // of the table description.
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& closureId() { return descriptor().columnAt(1); }
  static const ColumnDecl& methodId() { return descriptor().columnAt(2); }
  static const ColumnDecl& userId() { return descriptor().columnAt(3); }
  static const ColumnDecl& amount() { return descriptor().columnAt(4); }
  static const ColumnDecl& type() { return descriptor().columnAt(5); }
  static const ColumnDecl& description() { return descriptor().columnAt(6); }
  static const ColumnDecl& createdAt() { return descriptor().columnAt(7); }
  static const ColumnDecl& workShiftId() { return descriptor().columnAt(8); }
  static const ColumnDecl& isPersonalExpense() { return descriptor().columnAt(9); }
};

struct CashMovement {
  qint64 id = 0;
  qint64 closureId = 0;
  // Method and user are optional here, unlike `closureId`, so code reading a row has to check them
  // before use.
  std::optional<qint64> methodId;
  std::optional<qint64> userId;
  double amount = 0.0;
  QString type;
  std::optional<QString> description;
  QDateTime createdAt;
  std::optional<qint64> workShiftId;
  // Matches the column default of false, so a fresh row and an insert that leaves the column out
  // agree on this flag.
  bool isPersonalExpense = false;

  // Ten pointers to members in column order; `type` is entry 5, the index its accessor uses.
  static constexpr auto fields() {
    return std::make_tuple(&CashMovement::id, &CashMovement::closureId, &CashMovement::methodId, &CashMovement::userId,
                           &CashMovement::amount, &CashMovement::type, &CashMovement::description,
                           &CashMovement::createdAt, &CashMovement::workShiftId, &CashMovement::isPersonalExpense);
  }
  TALLORA_ROW_RECORD(CashMovement, CashMovementsTable)
};

struct CashMovementsCompanion {
  Value<qint64> id{};
  Value<qint64> closureId{};
  Value<qint64> methodId{};
  Value<qint64> userId{};
  Value<double> amount{};
  Value<QString> type{};
  Value<QString> description{};
  Value<QDateTime> createdAt{};
  Value<qint64> workShiftId{};
  Value<bool> isPersonalExpense{};

  // The insert form: the required values are plain, the rest optional.
  static CashMovementsCompanion insert(qint64 closureId, double amount, QString type, Value<qint64> id = {},
                                       Value<qint64> methodId = {}, Value<qint64> userId = {},
                                       Value<QString> description = {}, Value<QDateTime> createdAt = {},
                                       Value<qint64> workShiftId = {}, Value<bool> isPersonalExpense = {}) {
    // The list runs across each line before going down, in member order. `methodId` and `userId`
    // sit between `closureId` and `amount`, although callers pass them after the required values.
    // `type` is taken by value and moved, which saves a second copy of the string.
    return CashMovementsCompanion{std::move(id),          Value<qint64>(closureId),
                                  std::move(methodId),    std::move(userId),
                                  Value<double>(amount),  Value<QString>(std::move(type)),
                                  std::move(description), std::move(createdAt),
                                  std::move(workShiftId), std::move(isPersonalExpense)};
  }

  // Has to stay parallel to the row's tuple, including the two entries that follow `createdAt`.
  static constexpr auto fields() {
    return std::make_tuple(&CashMovementsCompanion::id, &CashMovementsCompanion::closureId,
                           &CashMovementsCompanion::methodId, &CashMovementsCompanion::userId,
                           &CashMovementsCompanion::amount, &CashMovementsCompanion::type,
                           &CashMovementsCompanion::description, &CashMovementsCompanion::createdAt,
                           &CashMovementsCompanion::workShiftId, &CashMovementsCompanion::isPersonalExpense);
  }
  TALLORA_COMPANION(CashMovementsCompanion, CashMovementsTable)
};
