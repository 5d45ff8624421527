/*
 * Declares `roles` and expands the macros for its record types.
 */
#include "store/access/roles_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& RolesTable::descriptor() {
  // The name is declared with a length of 3 to 50, and the description may be null, which RoleData
  // mirrors with an optional. The header's accessors depend on this order.
  static const TableDescriptor table(QStringLiteral("roles"),
                                     {
                                         ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
                                         ColumnDecl::text(QStringLiteral("name")).length(3, 50),
                                         ColumnDecl::text(QStringLiteral("description")).nullable(),
                                     });
  return table;
}

TALLORA_ROW_RECORD_IMPL(RoleData)
TALLORA_COMPANION_IMPL(RolesCompanion)
