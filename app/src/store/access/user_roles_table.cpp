/*
 * Declares `user_roles`, the link between users and roles, and expands the macros for its record
 * types.
 */
#include "store/access/user_roles_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& UserRolesTable::descriptor() {
  // With foreign keys enforced, deleting a user or a role removes the links to it but leaves the
  // row on the other side. The header reads user_id at index 0 and role_id at 1.
  static const TableDescriptor table(QStringLiteral("user_roles"),
                                     {
                                         ColumnDecl::integer(QStringLiteral("user_id"))
                                             .constraint(QStringLiteral("REFERENCES users (id) ON DELETE CASCADE")),
                                         ColumnDecl::integer(QStringLiteral("role_id"))
                                             .constraint(QStringLiteral("REFERENCES roles (id) ON DELETE CASCADE")),
                                     },
                                     {QStringLiteral("user_id"), QStringLiteral("role_id")});
  return table;
}

TALLORA_ROW_RECORD_IMPL(UserRoleData)
TALLORA_COMPANION_IMPL(UserRolesCompanion)
