/*
 * Builds the one descriptor of the stock_movements table and expands the record macros for its row
 * and companion types. The column order here is a contract with the header, whose accessors pick
 * columns by number.
 */
#include "store/inventory/stock_movements_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& StockMovementsTable::descriptor() {
  // Built once on the first call, so column addresses stay the same for maps that point to them.
  static const TableDescriptor table(
      QStringLiteral("stock_movements"),
      {
          ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
          ColumnDecl::integer(QStringLiteral("product_id")).constraint(QStringLiteral("REFERENCES products (id)")),
          ColumnDecl::text(QStringLiteral("type")).length(1, 20),
          ColumnDecl::integer(QStringLiteral("quantity")),
          ColumnDecl::integer(QStringLiteral("previous_stock")),
          ColumnDecl::integer(QStringLiteral("new_stock")),
          ColumnDecl::integer(QStringLiteral("reference_invoice_id")).nullable(),
          ColumnDecl::integer(QStringLiteral("user_id")).nullable(),
          ColumnDecl::text(QStringLiteral("note")).nullable(),
          ColumnDecl::dateTime(QStringLiteral("created_at")).defaultNow(),
      });
  return table;
}

TALLORA_ROW_RECORD_IMPL(StockMovement)
TALLORA_COMPANION_IMPL(StockMovementsCompanion)
