/*
 * Defines the `credit_payments` schema and the single descriptor that the header's accessors read
 * from. Four of its references to other tables are mandatory, while the work shift may be absent.
 */
#include "store/receivables/credit_payments_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& CreditPaymentsTable::descriptor() {
  // Built on the first call and kept for the rest of the program. Positions count from zero, so
  // `amount` is index 6; reordering entries here means renumbering the accessors and reordering
  // the records' fields.
  static const TableDescriptor table(
      QStringLiteral("credit_payments"),
      {
          ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
          ColumnDecl::integer(QStringLiteral("customer_id")).constraint(QStringLiteral("REFERENCES customers (id)")),
          ColumnDecl::integer(QStringLiteral("invoice_id")).constraint(QStringLiteral("REFERENCES invoices (id)")),
          ColumnDecl::integer(QStringLiteral("method_id"))
              .constraint(QStringLiteral("REFERENCES payment_methods (id)")),
          ColumnDecl::integer(QStringLiteral("fiscal_close_id"))
              .constraint(QStringLiteral("REFERENCES fiscal_closures (id)")),
          ColumnDecl::integer(QStringLiteral("work_shift_id"))
              .nullable()
              .constraint(QStringLiteral("REFERENCES work_shifts (id)")),
          ColumnDecl::real(QStringLiteral("amount")),
          ColumnDecl::dateTime(QStringLiteral("date")).defaultNow(),
          ColumnDecl::text(QStringLiteral("note")).nullable(),
      });
  return table;
}

TALLORA_ROW_RECORD_IMPL(CreditPayment)
TALLORA_COMPANION_IMPL(CreditPaymentsCompanion)
