/*
 * Gives three matching views of one ledger table: named access to its columns, a row with plain
 * members, and a companion whose members may each be absent. All three follow the column order of
 * descriptor(), so a new column has to be added at the same place in each of them.
 */
#pragma once
// Table `stock_movements`: the stock ledger (kardex): one row per change of a product's stock count.

#include "store/engine/record_kit.h"

// The numbers are positions in the descriptor's column list and columnAt() does not check them.
// Swapping 3 and 4 would still compile, but quantity() would then name previous_stock.
struct StockMovementsTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& productId() { return descriptor().columnAt(1); }
  static const ColumnDecl& type() { return descriptor().columnAt(2); }
  static const ColumnDecl& quantity() { return descriptor().columnAt(3); }
  static const ColumnDecl& previousStock() { return descriptor().columnAt(4); }
  static const ColumnDecl& newStock() { return descriptor().columnAt(5); }
  static const ColumnDecl& referenceInvoiceId() { return descriptor().columnAt(6); }
  static const ColumnDecl& userId() { return descriptor().columnAt(7); }
  static const ColumnDecl& note() { return descriptor().columnAt(8); }
  static const ColumnDecl& createdAt() { return descriptor().columnAt(9); }
};

struct StockMovement {
  qint64 id = 0;
  qint64 productId = 0;
  QString type;
  qint64 quantity = 0;
  qint64 previousStock = 0;
  qint64 newStock = 0;
  // These three optionals mirror the nullable columns; an empty one stands for NULL.
  std::optional<qint64> referenceInvoiceId;
  std::optional<qint64> userId;
  std::optional<QString> note;
  QDateTime createdAt;

  static constexpr auto fields() {
    return std::make_tuple(&StockMovement::id, &StockMovement::productId, &StockMovement::type,
                           &StockMovement::quantity, &StockMovement::previousStock, &StockMovement::newStock,
                           &StockMovement::referenceInvoiceId, &StockMovement::userId, &StockMovement::note,
                           &StockMovement::createdAt);
  }
  TALLORA_ROW_RECORD(StockMovement, StockMovementsTable)
};

// Members start absent, which differs from null: an absent one is not written as NULL. On insert,
// id and createdAt may stay absent because the database fills them in, while an absent productId
// is reported as required.
struct StockMovementsCompanion {
  Value<qint64> id{};
  Value<qint64> productId{};
  Value<QString> type{};
  Value<qint64> quantity{};
  Value<qint64> previousStock{};
  Value<qint64> newStock{};
  // A NULL for a nullable column is written as Value::null(), not as an empty optional inside the
  // Value.
  Value<qint64> referenceInvoiceId{};
  Value<qint64> userId{};
  Value<QString> note{};
  Value<QDateTime> createdAt{};

  // The insert form: the required values are plain, the rest optional.
  static StockMovementsCompanion insert(qint64 productId, QString type, qint64 quantity, qint64 previousStock,
                                        qint64 newStock, Value<qint64> id = {}, Value<qint64> referenceInvoiceId = {},
                                        Value<qint64> userId = {}, Value<QString> note = {},
                                        Value<QDateTime> createdAt = {}) {
    // Initialisation goes by member order, not parameter order: id is the sixth parameter but the
    // first member. insert(7, "in", 3, 10, 13) leaves id absent and sets productId 7, quantity 3,
    // previousStock 10 and newStock 13. The numbers share one type, so a swapped pair would
    // compile.
    return StockMovementsCompanion{std::move(id),
                                   Value<qint64>(productId),
                                   Value<QString>(std::move(type)),
                                   Value<qint64>(quantity),
                                   Value<qint64>(previousStock),
                                   Value<qint64>(newStock),
                                   std::move(referenceInvoiceId),
                                   std::move(userId),
                                   std::move(note),
                                   std::move(createdAt)};
  }

  static constexpr auto fields() {
    // The order matches the columns and StockMovement::fields(), with id first and createdAt last.
    return std::make_tuple(&StockMovementsCompanion::id, &StockMovementsCompanion::productId,
                           &StockMovementsCompanion::type, &StockMovementsCompanion::quantity,
                           &StockMovementsCompanion::previousStock, &StockMovementsCompanion::newStock,
                           &StockMovementsCompanion::referenceInvoiceId, &StockMovementsCompanion::userId,
                           &StockMovementsCompanion::note, &StockMovementsCompanion::createdAt);
  }
  TALLORA_COMPANION(StockMovementsCompanion, StockMovementsTable)
};
