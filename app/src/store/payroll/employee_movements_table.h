/*
 * Describes one stored movement in three shapes: a lookup of column declarations, a full row with
 * plain members, and a companion that wraps each member in Value for writing. The row, the
 * companion and the column accessors name the same eight fields in the same order, so position
 * links a member to its column. A new column has to enter all of them at the same place.
 */
#pragma once
// Table `employee_movements`: financial movements of one employee inside one payroll period.

#include "store/engine/record_kit.h"
#include "store/payroll/payroll_enums.h"

struct EmployeeMovementsTable {
  static const TableDescriptor& descriptor();
  // Each index is a position in the column list of descriptor(), so a column put in the middle of
  // that list shifts the accessors after it.
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& employeeId() { return descriptor().columnAt(1); }
  static const ColumnDecl& periodId() { return descriptor().columnAt(2); }
  static const ColumnDecl& amount() { return descriptor().columnAt(3); }
  static const ColumnDecl& type() { return descriptor().columnAt(4); }
  static const ColumnDecl& note() { return descriptor().columnAt(5); }
  static const ColumnDecl& authorizedBy() { return descriptor().columnAt(6); }
  static const ColumnDecl& transactionDate() { return descriptor().columnAt(7); }
};

struct EmployeeMovement {
  qint64 id = 0;
  qint64 employeeId = 0;
  qint64 periodId = 0;
  double amount = 0.0;
  // Value-initialized to index 0, which is MovementType::vale; a row that was never filled in
  // therefore carries a valid kind, not a recognizable blank.
  MovementType type{};
  std::optional<QString> note;
  std::optional<QString> authorizedBy;
  QDateTime transactionDate;

  static constexpr auto fields() {
    // The pointers carry no column names: amount is element 3 here and columnAt(3) in the table,
    // and the two orders have to stay equal.
    return std::make_tuple(&EmployeeMovement::id, &EmployeeMovement::employeeId, &EmployeeMovement::periodId,
                           &EmployeeMovement::amount, &EmployeeMovement::type, &EmployeeMovement::note,
                           &EmployeeMovement::authorizedBy, &EmployeeMovement::transactionDate);
  }
  TALLORA_ROW_RECORD(EmployeeMovement, EmployeeMovementsTable)
};

struct EmployeeMovementsCompanion {
  Value<qint64> id{};
  Value<qint64> employeeId{};
  Value<qint64> periodId{};
  Value<double> amount{};
  Value<MovementType> type{};
  Value<QString> note{};
  Value<QString> authorizedBy{};
  Value<QDateTime> transactionDate{};

  // The insert form of a recorded movement; the database assigns the id.
  static EmployeeMovementsCompanion insert(qint64 employeeId, qint64 periodId, double amount, MovementType type,
                                           Value<QString> note = {}, Value<QString> authorizedBy = {},
                                           Value<QDateTime> transactionDate = {}) {
    // Members are filled by position. The empty first braces leave id as a default Value, and the
    // others follow the declaration order; note and authorizedBy share one type, so swapping them
    // would still compile.
    return EmployeeMovementsCompanion{{},
                                      Value<qint64>(employeeId),
                                      Value<qint64>(periodId),
                                      Value<double>(amount),
                                      Value<MovementType>(type),
                                      std::move(note),
                                      std::move(authorizedBy),
                                      std::move(transactionDate)};
  }

  static constexpr auto fields() {
    return std::make_tuple(&EmployeeMovementsCompanion::id, &EmployeeMovementsCompanion::employeeId,
                           &EmployeeMovementsCompanion::periodId, &EmployeeMovementsCompanion::amount,
                           &EmployeeMovementsCompanion::type, &EmployeeMovementsCompanion::note,
                           &EmployeeMovementsCompanion::authorizedBy, &EmployeeMovementsCompanion::transactionDate);
  }
  TALLORA_COMPANION(EmployeeMovementsCompanion, EmployeeMovementsTable)
};
