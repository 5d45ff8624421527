/*
 * Describes the `products` table once, with its defaults and nullable columns, for the header's
 * accessors and the SQL that AppDatabase generates.
 */
#include "store/catalog/products_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& ProductsTable::descriptor() {
  // Defaults matter beyond inserts: replaceColumns resets a missing column that has one and leaves
  // the others alone. A map without `stock` and `barcode` sets stock back to 0 but keeps the
  // stored barcode. The `name` column is also indexed by ensurePerformanceIndexes, which skips the
  // index without an error if the column is not found under that name.
  static const TableDescriptor table(QStringLiteral("products"),
                                     {
                                         ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
                                         ColumnDecl::text(QStringLiteral("name")),
                                         ColumnDecl::text(QStringLiteral("description")).nullable(),
                                         // No reference: deleting a category leaves its products' ids unchanged.
                                         ColumnDecl::integer(QStringLiteral("category_id")).nullable(),
                                         ColumnDecl::text(QStringLiteral("barcode")).nullable(),
                                         ColumnDecl::real(QStringLiteral("price")),
                                         ColumnDecl::real(QStringLiteral("cost")).nullable(),
                                         ColumnDecl::integer(QStringLiteral("stock")).defaultValue(qint64(0)),
                                         ColumnDecl::integer(QStringLiteral("low_stock_threshold")).nullable(),
                                         ColumnDecl::real(QStringLiteral("tax")).nullable(),
                                         ColumnDecl::boolean(QStringLiteral("is_active")).defaultValue(true),
                                         ColumnDecl::boolean(QStringLiteral("is_favorite")).defaultValue(false),
                                     });
  return table;
}

TALLORA_ROW_RECORD_IMPL(Product)
TALLORA_COMPANION_IMPL(ProductsCompanion)
