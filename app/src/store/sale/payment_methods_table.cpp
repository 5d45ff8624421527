/*
 * Defines the schema of `payment_methods` and supplies the implementation macros for its record
 * and companion.
 */
#include "store/sale/payment_methods_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& PaymentMethodsTable::descriptor() {
  // Only the name lacks a default. A method inserted with nothing else is declared active and not
  // accepting change. No uniqueness is declared, so two methods may share a name.
  static const TableDescriptor table(QStringLiteral("payment_methods"),
                                     {
                                         ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
                                         ColumnDecl::text(QStringLiteral("name")),
                                         ColumnDecl::boolean(QStringLiteral("is_active")).defaultValue(true),
                                         ColumnDecl::boolean(QStringLiteral("accepts_change")).defaultValue(false),
                                     });
  return table;
}

TALLORA_ROW_RECORD_IMPL(PaymentMethod)
TALLORA_COMPANION_IMPL(PaymentMethodsCompanion)
