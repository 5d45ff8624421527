/*
 * Describes one table in three forms that must agree by position: numbered column accessors, a
 * plain row record, and a companion that gathers values for an insert. Position 0 is the id and
 * position 7 the note in the accessors, in both fields() lists and in the members themselves. A
 * column added or moved in one of them has to be added or moved in the others, and in the
 * descriptor's own column list.
 */
#pragma once
// Table `payments`: how each sale was paid, one row per payment entry; deleted with its invoice.

#include "store/engine/record_kit.h"

struct PaymentsTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& invoiceId() { return descriptor().columnAt(1); }
  static const ColumnDecl& methodId() { return descriptor().columnAt(2); }
  static const ColumnDecl& amount() { return descriptor().columnAt(3); }
  static const ColumnDecl& receivedAmount() { return descriptor().columnAt(4); }
  static const ColumnDecl& changeGiven() { return descriptor().columnAt(5); }
  static const ColumnDecl& date() { return descriptor().columnAt(6); }
  static const ColumnDecl& note() { return descriptor().columnAt(7); }
};

struct Payment {
  qint64 id = 0;
  qint64 invoiceId = 0;
  qint64 methodId = 0;
  double amount = 0.0;
  // An empty optional means no amount is recorded, which stays distinct from a recorded 0.0.
  std::optional<double> receivedAmount;
  std::optional<double> changeGiven;
  QDateTime date;
  std::optional<QString> note;

  // The order follows the column numbers of PaymentsTable, from id at 0 to note at 7.
  static constexpr auto fields() {
    return std::make_tuple(&Payment::id, &Payment::invoiceId, &Payment::methodId, &Payment::amount,
                           &Payment::receivedAmount, &Payment::changeGiven, &Payment::date, &Payment::note);
  }
  TALLORA_ROW_RECORD(Payment, PaymentsTable)
};

struct PaymentsCompanion {
  Value<qint64> id{};
  Value<qint64> invoiceId{};
  Value<qint64> methodId{};
  Value<double> amount{};
  Value<double> receivedAmount{};
  Value<double> changeGiven{};
  Value<QDateTime> date{};
  Value<QString> note{};

  // The insert form: the required values are plain, the rest optional.
  static PaymentsCompanion insert(qint64 invoiceId, qint64 methodId, double amount, Value<qint64> id = {},
                                  Value<double> receivedAmount = {}, Value<double> changeGiven = {},
                                  Value<QDateTime> date = {}, Value<QString> note = {}) {
    // The braces fill the members by position, so id comes first although it is the fourth
    // parameter. Invoice and method ids share one type, so swapping them would still compile.
    return PaymentsCompanion{std::move(id),
                             Value<qint64>(invoiceId),
                             Value<qint64>(methodId),
                             Value<double>(amount),
                             std::move(receivedAmount),
                             std::move(changeGiven),
                             std::move(date),
                             std::move(note)};
  }

  // Same order as Payment::fields(), so that a position means the same column in both.
  static constexpr auto fields() {
    return std::make_tuple(&PaymentsCompanion::id, &PaymentsCompanion::invoiceId, &PaymentsCompanion::methodId,
                           &PaymentsCompanion::amount, &PaymentsCompanion::receivedAmount,
                           &PaymentsCompanion::changeGiven, &PaymentsCompanion::date, &PaymentsCompanion::note);
  }
  TALLORA_COMPANION(PaymentsCompanion, PaymentsTable)
};
