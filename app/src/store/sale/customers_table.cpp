/*
 * Defines the schema of `customers` and supplies the implementation macros for its record and
 * companion.
 */
#include "store/sale/customers_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& CustomersTable::descriptor() {
  // The key is named in the third argument because id is not declared autoIncrement() here, unlike
  // in the other tables defined this way. The customer type and creation time have no default, so
  // a writer must supply both; the four contact columns between name and type may be null.
  static const TableDescriptor table(QStringLiteral("customers"),
                                     {
                                         // The writers give the id; an insert without one gets the next row id.
                                         ColumnDecl::integer(QStringLiteral("id")),
                                         ColumnDecl::text(QStringLiteral("name")),
                                         ColumnDecl::text(QStringLiteral("identification")).nullable(),
                                         ColumnDecl::text(QStringLiteral("phone")).nullable(),
                                         ColumnDecl::text(QStringLiteral("email")).nullable(),
                                         ColumnDecl::text(QStringLiteral("address")).nullable(),
                                         ColumnDecl::text(QStringLiteral("customer_type")),
                                         ColumnDecl::dateTime(QStringLiteral("created_at")),
                                     },
                                     {QStringLiteral("id")});
  return table;
}

TALLORA_ROW_RECORD_IMPL(Customer)
TALLORA_COMPANION_IMPL(CustomersCompanion)
