/*
 * Describes the `categories` table once for the accessors and AppDatabase; `name` has neither a
 * default nor NULL, so an insert must supply it.
 */
#include "store/catalog/categories_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& CategoriesTable::descriptor() {
  static const TableDescriptor table(QStringLiteral("categories"),
                                     {
                                         ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
                                         ColumnDecl::text(QStringLiteral("name")),
                                         ColumnDecl::text(QStringLiteral("description")).nullable(),
                                     });
  // deleteDependents has no rule for this table, so deleting a category reports a change to
  // `categories` alone, not to `products`.
  return table;
}

TALLORA_ROW_RECORD_IMPL(Category)
TALLORA_COMPANION_IMPL(CategoriesCompanion)
