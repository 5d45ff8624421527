/*
 * Declares `role_permissions`, the link between roles and permissions, and expands the macros for
 * its record types.
 */
#include "store/access/role_permissions_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& RolePermissionsTable::descriptor() {
  // With foreign keys enforced, deleting a role or a permission also deletes its rows here, so no
  // link outlives either side.
  static const TableDescriptor table(
      QStringLiteral("role_permissions"),
      {
          ColumnDecl::integer(QStringLiteral("role_id"))
              .constraint(QStringLiteral("REFERENCES roles (id) ON DELETE CASCADE")),
          ColumnDecl::integer(QStringLiteral("permission_id"))
              .constraint(QStringLiteral("REFERENCES permissions (id) ON DELETE CASCADE")),
      },
      {QStringLiteral("role_id"), QStringLiteral("permission_id")});
  return table;
}

TALLORA_ROW_RECORD_IMPL(RolePermissionData)
TALLORA_COMPANION_IMPL(RolePermissionsCompanion)
