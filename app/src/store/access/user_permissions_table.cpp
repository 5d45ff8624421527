/*
 * Declares `user_permissions`, one user's exceptions to the rights of the roles, and expands the
 * macros for its record types.
 */
#include "store/access/user_permissions_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& UserPermissionsTable::descriptor() {
  // With foreign keys enforced, deleting the user or the permission removes the exception as well.
  static const TableDescriptor table(
      QStringLiteral("user_permissions"),
      {
          ColumnDecl::integer(QStringLiteral("user_id"))
              .constraint(QStringLiteral("REFERENCES users (id) ON DELETE CASCADE")),
          ColumnDecl::integer(QStringLiteral("permission_id"))
              .constraint(QStringLiteral("REFERENCES permissions (id) ON DELETE CASCADE")),
          ColumnDecl::boolean(QStringLiteral("allowed")),
      },
      {QStringLiteral("user_id"), QStringLiteral("permission_id")});
  return table;
}

TALLORA_ROW_RECORD_IMPL(UserPermissionData)
TALLORA_COMPANION_IMPL(UserPermissionsCompanion)
