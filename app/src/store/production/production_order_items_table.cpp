/*
 * Declares the columns of `production_order_items`, including its links to orders and products,
 * and expands the implementation macros for its row and companion.
 */
#include "store/production/production_order_items_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& ProductionOrderItemsTable::descriptor() {
  // Where foreign keys are enforced, deleting an order also deletes its items through ON DELETE
  // CASCADE. The product link has no such clause, so a product still used by an item cannot be
  // deleted.
  static const TableDescriptor table(
      QStringLiteral("production_order_items"),
      {
          ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
          ColumnDecl::integer(QStringLiteral("order_id"))
              .constraint(QStringLiteral("REFERENCES production_orders (id) ON DELETE CASCADE")),
          ColumnDecl::integer(QStringLiteral("product_id")).constraint(QStringLiteral("REFERENCES products (id)")),
          ColumnDecl::real(QStringLiteral("quantity")),
          ColumnDecl::text(QStringLiteral("unit")),
          ColumnDecl::real(QStringLiteral("coefficient_used_kg")),
          ColumnDecl::text(QStringLiteral("sub_product_breakdown_json")).nullable(),
      });
  return table;
}

TALLORA_ROW_RECORD_IMPL(ProductionOrderItemRow)
TALLORA_COMPANION_IMPL(ProductionOrderItemsCompanion)
