/*
 * Defines the column accessors, the row struct and the `Value`-based companion for one accumulated
 * invoice. They share the column order of `descriptor()`, which has to stay the same across the
 * accessor indexes, the struct members and the two `fields()` tuples.
 */
#pragma once
// Table `accumulated_invoices`: bills paid with money of earlier days, recorded at a register close.

#include "store/engine/record_kit.h"

struct AccumulatedInvoicesTable {
  static const TableDescriptor& descriptor();
  // Indexes run from 0 to 5 and follow the schema's declaration order, not the alphabet or the
  // parameter order of `insert`.
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& closureId() { return descriptor().columnAt(1); }
  static const ColumnDecl& amount() { return descriptor().columnAt(2); }
  static const ColumnDecl& description() { return descriptor().columnAt(3); }
  static const ColumnDecl& userId() { return descriptor().columnAt(4); }
  static const ColumnDecl& createdAt() { return descriptor().columnAt(5); }
};

struct AccumulatedInvoice {
  qint64 id = 0;
  qint64 closureId = 0;
  double amount = 0.0;
  // The description and the user may both be missing, and an empty optional keeps that apart from
  // an empty text or the id 0.
  std::optional<QString> description;
  std::optional<qint64> userId;
  QDateTime createdAt;

  static constexpr auto fields() {
    return std::make_tuple(&AccumulatedInvoice::id, &AccumulatedInvoice::closureId, &AccumulatedInvoice::amount,
                           &AccumulatedInvoice::description, &AccumulatedInvoice::userId,
                           &AccumulatedInvoice::createdAt);
  }
  TALLORA_ROW_RECORD(AccumulatedInvoice, AccumulatedInvoicesTable)
};

struct AccumulatedInvoicesCompanion {
  Value<qint64> id{};
  Value<qint64> closureId{};
  Value<double> amount{};
  Value<QString> description{};
  Value<qint64> userId{};
  Value<QDateTime> createdAt{};

  // The insert form: the required values are plain, the rest optional.
  static AccumulatedInvoicesCompanion insert(qint64 closureId, double amount, Value<qint64> id = {},
                                             Value<QString> description = {}, Value<qint64> userId = {},
                                             Value<QDateTime> createdAt = {}) {
    // The elements read left to right, row by row, in member order. `id` comes first although it
    // is the third parameter; `closureId` and `amount` are wrapped here because callers pass them
    // as plain values.
    return AccumulatedInvoicesCompanion{std::move(id),          Value<qint64>(closureId), Value<double>(amount),
                                        std::move(description), std::move(userId),        std::move(createdAt)};
  }

  // Mirrors the row's tuple entry for entry, with `createdAt` last at position 5.
  static constexpr auto fields() {
    return std::make_tuple(&AccumulatedInvoicesCompanion::id, &AccumulatedInvoicesCompanion::closureId,
                           &AccumulatedInvoicesCompanion::amount, &AccumulatedInvoicesCompanion::description,
                           &AccumulatedInvoicesCompanion::userId, &AccumulatedInvoicesCompanion::createdAt);
  }
  TALLORA_COMPANION(AccumulatedInvoicesCompanion, AccumulatedInvoicesTable)
};
