/*
 * Declares the columns of `permissions` and expands the implementation macros for its two record
 * types.
 */
#include "store/access/permissions_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& PermissionsTable::descriptor() {
  // Built on the first call and then shared by reference. The accessors in the header look columns
  // up by position, so reordering this list means changing their indexes too.
  static const TableDescriptor table(QStringLiteral("permissions"),
                                     {
                                         ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
                                         ColumnDecl::text(QStringLiteral("key")).constraint(QStringLiteral("UNIQUE")),
                                         ColumnDecl::text(QStringLiteral("name")),
                                         ColumnDecl::text(QStringLiteral("module")),
                                     });
  return table;
}

TALLORA_ROW_RECORD_IMPL(PermissionData)
TALLORA_COMPANION_IMPL(PermissionsCompanion)
