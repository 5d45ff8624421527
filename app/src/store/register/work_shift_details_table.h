/*
 * Gives the per-method amounts of a shift a row type, a write type and named access to their
 * columns. The descriptor fixes the column order, and everything else repeats it: index 0 is the
 * id, index 6 the creation time. Both fields() tuples must keep that order and name all seven
 * members, since a member left out of a tuple is not visible to code that walks it.
 */
#pragma once
// Table `work_shift_details`: expected and counted amounts per payment method of a closed shift.

#include "store/engine/record_kit.h"

struct WorkShiftDetailsTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& workShiftId() { return descriptor().columnAt(1); }
  static const ColumnDecl& paymentMethod() { return descriptor().columnAt(2); }
  static const ColumnDecl& expectedAmount() { return descriptor().columnAt(3); }
  static const ColumnDecl& countedAmount() { return descriptor().columnAt(4); }
  static const ColumnDecl& difference() { return descriptor().columnAt(5); }
  static const ColumnDecl& createdAt() { return descriptor().columnAt(6); }
};

struct WorkShiftDetail {
  qint64 id = 0;
  // The owning shift, as an id into `work_shifts`; the 0 is just a starting value and not a link
  // to a shift.
  qint64 workShiftId = 0;
  QString paymentMethod;
  double expectedAmount = 0.0;
  double countedAmount = 0.0;
  // Always a number here, with 0.0 as the column default, whereas the difference on the shift
  // itself can be null.
  double difference = 0.0;
  QDateTime createdAt;

  static constexpr auto fields() {
    return std::make_tuple(&WorkShiftDetail::id, &WorkShiftDetail::workShiftId, &WorkShiftDetail::paymentMethod,
                           &WorkShiftDetail::expectedAmount, &WorkShiftDetail::countedAmount,
                           &WorkShiftDetail::difference, &WorkShiftDetail::createdAt);
  }
  TALLORA_ROW_RECORD(WorkShiftDetail, WorkShiftDetailsTable)
};

struct WorkShiftDetailsCompanion {
  Value<qint64> id{};
  Value<qint64> workShiftId{};
  Value<QString> paymentMethod{};
  Value<double> expectedAmount{};
  Value<double> countedAmount{};
  Value<double> difference{};
  Value<QDateTime> createdAt{};

  // The insert form: the required values are plain, the rest optional.
  static WorkShiftDetailsCompanion insert(qint64 workShiftId, QString paymentMethod, Value<qint64> id = {},
                                          Value<double> expectedAmount = {}, Value<double> countedAmount = {},
                                          Value<double> difference = {}, Value<QDateTime> createdAt = {}) {
    // Only the shift and the method are wrapped here; the other arguments already arrive as Value
    // objects and are moved through. With shift 4 and method "card", the amounts, difference, id
    // and creation time stay unset, and the schema declares 0.0 for the three numbers and the
    // current time for the timestamp.
    return WorkShiftDetailsCompanion{std::move(id),
                                     Value<qint64>(workShiftId),
                                     Value<QString>(std::move(paymentMethod)),
                                     std::move(expectedAmount),
                                     std::move(countedAmount),
                                     std::move(difference),
                                     std::move(createdAt)};
  }

  static constexpr auto fields() {
    return std::make_tuple(&WorkShiftDetailsCompanion::id, &WorkShiftDetailsCompanion::workShiftId,
                           &WorkShiftDetailsCompanion::paymentMethod, &WorkShiftDetailsCompanion::expectedAmount,
                           &WorkShiftDetailsCompanion::countedAmount, &WorkShiftDetailsCompanion::difference,
                           &WorkShiftDetailsCompanion::createdAt);
  }
  TALLORA_COMPANION(WorkShiftDetailsCompanion, WorkShiftDetailsTable)
};
