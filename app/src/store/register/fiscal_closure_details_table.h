/*
 * Ties one table to three C++ types: accessors that name its columns, a record that holds one full
 * row, and a companion whose members are each wrapped in Value so that some can be left unset.
 * What joins them is position. The accessor indexes, the tuple from each fields() and the brace
 * list in insert() all follow a single column order. A column that is added, removed or moved has
 * to change in all of them together, or they stop lining up.
 */
#pragma once
// Table `fiscal_closure_details`: expected, counted and difference per payment method of a closed register period.

#include "store/engine/record_kit.h"

struct FiscalClosureDetailsTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& closureId() { return descriptor().columnAt(1); }
  static const ColumnDecl& paymentMethod() { return descriptor().columnAt(2); }
  static const ColumnDecl& expectedAmount() { return descriptor().columnAt(3); }
  static const ColumnDecl& countedAmount() { return descriptor().columnAt(4); }
  static const ColumnDecl& difference() { return descriptor().columnAt(5); }
  // The indexes run from 0 to 7, so a new column placed before this one would push note to 7 and
  // createdAt to 8.
  static const ColumnDecl& note() { return descriptor().columnAt(6); }
  static const ColumnDecl& createdAt() { return descriptor().columnAt(7); }
};

struct FiscalClosureDetail {
  qint64 id = 0;
  qint64 closureId = 0;
  QString paymentMethod;
  double expectedAmount = 0.0;
  double countedAmount = 0.0;
  // Held as a value of its own: nothing here works it out from the two amounts, so changing either
  // of them leaves it as it was.
  double difference = 0.0;
  // An empty optional means the row has no note, which is not the same as a note with empty text.
  std::optional<QString> note;
  QDateTime createdAt;

  static constexpr auto fields() {
    return std::make_tuple(&FiscalClosureDetail::id, &FiscalClosureDetail::closureId,
                           &FiscalClosureDetail::paymentMethod, &FiscalClosureDetail::expectedAmount,
                           &FiscalClosureDetail::countedAmount, &FiscalClosureDetail::difference,
                           &FiscalClosureDetail::note, &FiscalClosureDetail::createdAt);
  }
  TALLORA_ROW_RECORD(FiscalClosureDetail, FiscalClosureDetailsTable)
};

struct FiscalClosureDetailsCompanion {
  Value<qint64> id{};
  Value<qint64> closureId{};
  Value<QString> paymentMethod{};
  Value<double> expectedAmount{};
  Value<double> countedAmount{};
  Value<double> difference{};
  Value<QString> note{};
  Value<QDateTime> createdAt{};

  // The insert form: the required values are plain, the rest optional.
  static FiscalClosureDetailsCompanion insert(qint64 closureId, QString paymentMethod, Value<qint64> id = {},
                                              Value<double> expectedAmount = {}, Value<double> countedAmount = {},
                                              Value<double> difference = {}, Value<QString> note = {},
                                              Value<QDateTime> createdAt = {}) {
    // The braces fill the members in declaration order, so id comes first although it is the third
    // parameter. A call with closure 7 and method "cash" sets those two members and leaves the
    // other six as default-constructed Value objects.
    return FiscalClosureDetailsCompanion{std::move(id),
                                         Value<qint64>(closureId),
                                         Value<QString>(std::move(paymentMethod)),
                                         std::move(expectedAmount),
                                         std::move(countedAmount),
                                         std::move(difference),
                                         std::move(note),
                                         std::move(createdAt)};
  }

  static constexpr auto fields() {
    return std::make_tuple(&FiscalClosureDetailsCompanion::id, &FiscalClosureDetailsCompanion::closureId,
                           &FiscalClosureDetailsCompanion::paymentMethod,
                           &FiscalClosureDetailsCompanion::expectedAmount,
                           &FiscalClosureDetailsCompanion::countedAmount, &FiscalClosureDetailsCompanion::difference,
                           &FiscalClosureDetailsCompanion::note, &FiscalClosureDetailsCompanion::createdAt);
  }
  TALLORA_COMPANION(FiscalClosureDetailsCompanion, FiscalClosureDetailsTable)
};
