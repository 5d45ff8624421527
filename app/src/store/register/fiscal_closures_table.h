/*
 * Describes a register period as a row and as a set of values to write, with both tied to the same
 * table descriptor. Accessors look columns up by index, while the two fields() tuples list members
 * in that same order. Reordering the descriptor therefore means reordering the accessors and both
 * tuples too.
 */
#pragma once
// Table `fiscal_closures`: one register period from opening to closing (status "open"/"closed").

#include "store/engine/record_kit.h"

struct FiscalClosuresTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& startDateTime() { return descriptor().columnAt(1); }
  static const ColumnDecl& endDateTime() { return descriptor().columnAt(2); }
  static const ColumnDecl& openingAmount() { return descriptor().columnAt(3); }
  static const ColumnDecl& totalCash() { return descriptor().columnAt(4); }
  static const ColumnDecl& totalCard() { return descriptor().columnAt(5); }
  static const ColumnDecl& status() { return descriptor().columnAt(6); }
  static const ColumnDecl& observations() { return descriptor().columnAt(7); }
  static const ColumnDecl& balanceStatus() { return descriptor().columnAt(8); }
};

struct FiscalClosure {
  qint64 id = 0;
  QDateTime startDateTime;
  // Optional because end_date_time is nullable: a period can be stored before it has an end.
  std::optional<QDateTime> endDateTime;
  double openingAmount = 0.0;
  double totalCash = 0.0;
  double totalCard = 0.0;
  QString status;
  std::optional<QString> observations;
  // Starts as an empty string here, while the column default is "ok"; a record built in code does
  // not pick up that default.
  QString balanceStatus;

  static constexpr auto fields() {
    return std::make_tuple(&FiscalClosure::id, &FiscalClosure::startDateTime, &FiscalClosure::endDateTime,
                           &FiscalClosure::openingAmount, &FiscalClosure::totalCash, &FiscalClosure::totalCard,
                           &FiscalClosure::status, &FiscalClosure::observations, &FiscalClosure::balanceStatus);
  }
  TALLORA_ROW_RECORD(FiscalClosure, FiscalClosuresTable)
};

// Has no insert() helper, so callers set the members themselves. The columns behind startDateTime
// and status are neither nullable nor given a default, so a new row needs both. The three amounts
// and balanceStatus have column defaults.
struct FiscalClosuresCompanion {
  Value<qint64> id{};
  Value<QDateTime> startDateTime{};
  Value<QDateTime> endDateTime{};
  Value<double> openingAmount{};
  Value<double> totalCash{};
  Value<double> totalCard{};
  Value<QString> status{};
  Value<QString> observations{};
  Value<QString> balanceStatus{};

  static constexpr auto fields() {
    return std::make_tuple(&FiscalClosuresCompanion::id, &FiscalClosuresCompanion::startDateTime,
                           &FiscalClosuresCompanion::endDateTime, &FiscalClosuresCompanion::openingAmount,
                           &FiscalClosuresCompanion::totalCash, &FiscalClosuresCompanion::totalCard,
                           &FiscalClosuresCompanion::status, &FiscalClosuresCompanion::observations,
                           &FiscalClosuresCompanion::balanceStatus);
  }
  TALLORA_COMPANION(FiscalClosuresCompanion, FiscalClosuresTable)
};
