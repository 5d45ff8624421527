/*
 * Defines the `fiscal_closure_details` schema, where each record holds the figures of one payment
 * method within a closure, and shares it through a single descriptor.
 */
#include "store/register/fiscal_closure_details_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& FiscalClosureDetailsTable::descriptor() {
  // Built once, on the first call. The payment method is stored as text with a declared length of
  // 1 to 50, so an empty name is outside the range, while a note may be null, empty or up to 150
  // long. `difference` is a stored column with its own default of 0.0; nothing here derives it
  // from the expected and counted amounts.
  static const TableDescriptor table(QStringLiteral("fiscal_closure_details"),
                                     {
                                         ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
                                         ColumnDecl::integer(QStringLiteral("closure_id"))
                                             .constraint(QStringLiteral("REFERENCES fiscal_closures (id)")),
                                         ColumnDecl::text(QStringLiteral("payment_method")).length(1, 50),
                                         ColumnDecl::real(QStringLiteral("expected_amount")).defaultValue(0.0),
                                         ColumnDecl::real(QStringLiteral("counted_amount")).defaultValue(0.0),
                                         ColumnDecl::real(QStringLiteral("difference")).defaultValue(0.0),
                                         ColumnDecl::text(QStringLiteral("note")).nullable().length(0, 150),
                                         ColumnDecl::dateTime(QStringLiteral("created_at")).defaultNow(),
                                     });
  return table;
}

TALLORA_ROW_RECORD_IMPL(FiscalClosureDetail)
TALLORA_COMPANION_IMPL(FiscalClosureDetailsCompanion)
