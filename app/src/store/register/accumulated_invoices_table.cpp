/*
 * Holds the `accumulated_invoices` schema in one shared descriptor, which the column accessors in
 * the header index by position.
 */
#include "store/register/accumulated_invoices_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& AccumulatedInvoicesTable::descriptor() {
  // Initialised on the first call only. `closure_id` and `user_id` are declared as plain integers
  // without a REFERENCES clause; `created_at` is the only column with an explicit default.
  static const TableDescriptor table(QStringLiteral("accumulated_invoices"),
                                     {
                                         ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
                                         ColumnDecl::integer(QStringLiteral("closure_id")),
                                         ColumnDecl::real(QStringLiteral("amount")),
                                         ColumnDecl::text(QStringLiteral("description")).nullable(),
                                         ColumnDecl::integer(QStringLiteral("user_id")).nullable(),
                                         ColumnDecl::dateTime(QStringLiteral("created_at")).defaultNow(),
                                     });
  return table;
}

TALLORA_ROW_RECORD_IMPL(AccumulatedInvoice)
TALLORA_COMPANION_IMPL(AccumulatedInvoicesCompanion)
