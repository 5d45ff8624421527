/*
 * Declares `users` and expands the macros for its record types.
 */
#include "store/access/users_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& UsersTable::descriptor() {
  // is_active and created_at declare defaults, which is why UsersCompanion::insert() can leave
  // them out, while username and password_hash are required there. The password hash is marked
  // secret. The header's accessors rely on this order.
  static const TableDescriptor table(QStringLiteral("users"),
                                     {
                                         ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
                                         // Not unique in the schema: the user writes enforce distinct names.
                                         ColumnDecl::text(QStringLiteral("username")).length(3, 50),
                                         ColumnDecl::text(QStringLiteral("password_hash")).secret(),
                                         ColumnDecl::boolean(QStringLiteral("is_active")).defaultValue(true),
                                         ColumnDecl::dateTime(QStringLiteral("created_at")).defaultNow(),
                                     });
  return table;
}

TALLORA_ROW_RECORD_IMPL(UserData)
TALLORA_COMPANION_IMPL(UsersCompanion)
