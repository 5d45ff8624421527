/*
 * Represents one product line of a production order, with column accessors, a row for reading and
 * a companion for writing. A line points to its order and product by id, so both must exist before
 * it is stored wherever foreign keys are enforced. The coefficient is saved with the line, so
 * later reads do not depend on looking it up again. The seven fields keep one order throughout.
 */
#pragma once
// Table `production_order_items`: the products of a production order with the coefficient used.

#include "store/engine/record_kit.h"

struct ProductionOrderItemsTable {
  static const TableDescriptor& descriptor();
  // These positions mirror the list in production_order_items_table.cpp; an index that drifts from
  // it would silently name another column.
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& orderId() { return descriptor().columnAt(1); }
  static const ColumnDecl& productId() { return descriptor().columnAt(2); }
  static const ColumnDecl& quantity() { return descriptor().columnAt(3); }
  static const ColumnDecl& unit() { return descriptor().columnAt(4); }
  static const ColumnDecl& coefficientUsedKg() { return descriptor().columnAt(5); }
  static const ColumnDecl& subProductBreakdownJson() { return descriptor().columnAt(6); }
};

struct ProductionOrderItemRow {
  qint64 id = 0;
  // Zero is a placeholder until the row is filled; it is not a stored link to an order.
  qint64 orderId = 0;
  qint64 productId = 0;
  double quantity = 0.0;
  QString unit;
  double coefficientUsedKg = 0.0;
  // An empty optional means that no breakdown was stored. When present, the JSON is kept as text
  // and is not parsed here.
  std::optional<QString> subProductBreakdownJson;

  static constexpr auto fields() {
    // orderId and productId are elements 1 and 2 and share one type, so the compiler would not
    // notice if they were exchanged.
    return std::make_tuple(&ProductionOrderItemRow::id, &ProductionOrderItemRow::orderId,
                           &ProductionOrderItemRow::productId, &ProductionOrderItemRow::quantity,
                           &ProductionOrderItemRow::unit, &ProductionOrderItemRow::coefficientUsedKg,
                           &ProductionOrderItemRow::subProductBreakdownJson);
  }
  TALLORA_ROW_RECORD(ProductionOrderItemRow, ProductionOrderItemsTable)
};

struct ProductionOrderItemsCompanion {
  Value<qint64> id{};
  Value<qint64> orderId{};
  Value<qint64> productId{};
  Value<double> quantity{};
  Value<QString> unit{};
  Value<double> coefficientUsedKg{};
  Value<QString> subProductBreakdownJson{};

  // The insert form: the required values are plain, the rest optional.
  static ProductionOrderItemsCompanion insert(qint64 orderId, qint64 productId, double quantity, QString unit,
                                              double coefficientUsedKg, Value<qint64> id = {},
                                              Value<QString> subProductBreakdownJson = {}) {
    // id is the sixth parameter but the first member, so it leads the braces. In a call with 7, 3,
    // 12.0, a unit and 0.25, 7 is the order, 3 the product, 12.0 the quantity and 0.25 the
    // coefficient; id and the breakdown stay default Values.
    return ProductionOrderItemsCompanion{std::move(id),
                                         Value<qint64>(orderId),
                                         Value<qint64>(productId),
                                         Value<double>(quantity),
                                         Value<QString>(std::move(unit)),
                                         Value<double>(coefficientUsedKg),
                                         std::move(subProductBreakdownJson)};
  }

  static constexpr auto fields() {
    // Matches ProductionOrderItemRow::fields() element by element and must be extended at the same
    // place.
    return std::make_tuple(&ProductionOrderItemsCompanion::id, &ProductionOrderItemsCompanion::orderId,
                           &ProductionOrderItemsCompanion::productId, &ProductionOrderItemsCompanion::quantity,
                           &ProductionOrderItemsCompanion::unit, &ProductionOrderItemsCompanion::coefficientUsedKg,
                           &ProductionOrderItemsCompanion::subProductBreakdownJson);
  }
  TALLORA_COMPANION(ProductionOrderItemsCompanion, ProductionOrderItemsTable)
};
