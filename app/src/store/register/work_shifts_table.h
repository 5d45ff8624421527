/*
 * Models a shift from its start to its end: the columns known only later are nullable, so the same
 * row can be written first and completed afterwards. The record shows those columns as optionals,
 * and the companion lets a caller set just some of them. Accessors and both fields() tuples rely
 * on the ten columns keeping the descriptor's order.
 */
#pragma once
// Table `work_shifts`: one cashier's shift inside a fiscal closure.

#include "store/engine/record_kit.h"

struct WorkShiftsTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& fiscalClosureId() { return descriptor().columnAt(1); }
  static const ColumnDecl& userId() { return descriptor().columnAt(2); }
  static const ColumnDecl& startTime() { return descriptor().columnAt(3); }
  static const ColumnDecl& endTime() { return descriptor().columnAt(4); }
  static const ColumnDecl& openingAmount() { return descriptor().columnAt(5); }
  static const ColumnDecl& reportedCash() { return descriptor().columnAt(6); }
  // Index 7 is the shift's own difference; the detail table has a column of the same name at index
  // 5, so the indexes cannot be shared between tables.
  static const ColumnDecl& difference() { return descriptor().columnAt(7); }
  static const ColumnDecl& status() { return descriptor().columnAt(8); }
  static const ColumnDecl& observations() { return descriptor().columnAt(9); }
};

struct WorkShift {
  qint64 id = 0;
  qint64 fiscalClosureId = 0;
  qint64 userId = 0;
  QDateTime startTime;
  std::optional<QDateTime> endTime;
  double openingAmount = 0.0;
  // Empty means no cash figure has been stored, while 0.0 means a figure of zero was. Test for a
  // value before using it in a sum.
  std::optional<double> reportedCash;
  std::optional<double> difference;
  // Empty in a newly constructed record, although the column default is "open".
  QString status;
  std::optional<QString> observations;

  static constexpr auto fields() {
    return std::make_tuple(&WorkShift::id, &WorkShift::fiscalClosureId, &WorkShift::userId, &WorkShift::startTime,
                           &WorkShift::endTime, &WorkShift::openingAmount, &WorkShift::reportedCash,
                           &WorkShift::difference, &WorkShift::status, &WorkShift::observations);
  }
  TALLORA_ROW_RECORD(WorkShift, WorkShiftsTable)
};

struct WorkShiftsCompanion {
  Value<qint64> id{};
  Value<qint64> fiscalClosureId{};
  Value<qint64> userId{};
  Value<QDateTime> startTime{};
  Value<QDateTime> endTime{};
  Value<double> openingAmount{};
  Value<double> reportedCash{};
  Value<double> difference{};
  Value<QString> status{};
  Value<QString> observations{};

  // The insert form: the required values are plain, the rest optional.
  static WorkShiftsCompanion insert(qint64 fiscalClosureId, qint64 userId, QDateTime startTime, Value<qint64> id = {},
                                    Value<QDateTime> endTime = {}, Value<double> openingAmount = {},
                                    Value<double> reportedCash = {}, Value<double> difference = {},
                                    Value<QString> status = {}, Value<QString> observations = {}) {
    // Both ids are plain qint64, so the compiler accepts them in either order: a call with 9 and
    // then 2 means closure 9 and user 2. The start time has no column default and is therefore a
    // required argument, while a status left unset has "open" declared for it in the schema.
    return WorkShiftsCompanion{std::move(id),           Value<qint64>(fiscalClosureId),
                               Value<qint64>(userId),   Value<QDateTime>(std::move(startTime)),
                               std::move(endTime),      std::move(openingAmount),
                               std::move(reportedCash), std::move(difference),
                               std::move(status),       std::move(observations)};
  }

  // Lists the members in the same order as WorkShift::fields(), so position 3 is the start time in
  // both tuples.
  static constexpr auto fields() {
    return std::make_tuple(&WorkShiftsCompanion::id, &WorkShiftsCompanion::fiscalClosureId,
                           &WorkShiftsCompanion::userId, &WorkShiftsCompanion::startTime, &WorkShiftsCompanion::endTime,
                           &WorkShiftsCompanion::openingAmount, &WorkShiftsCompanion::reportedCash,
                           &WorkShiftsCompanion::difference, &WorkShiftsCompanion::status,
                           &WorkShiftsCompanion::observations);
  }
  TALLORA_COMPANION(WorkShiftsCompanion, WorkShiftsTable)
};
