/*
 * Defines the schema of `invoices`, with its links to customer, closure, user and shift, and
 * supplies the implementation macros for its record and companion.
 */
#include "store/sale/invoices_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& InvoicesTable::descriptor() {
  // The shift link is nullable but the closure link is not, so an invoice can stand without a
  // shift but never without a closure. None of the four references has a delete action, so where
  // foreign keys are enforced, a row that an invoice points to cannot be deleted.
  static const TableDescriptor table(
      QStringLiteral("invoices"),
      {
          ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
          ColumnDecl::integer(QStringLiteral("customer_id")).constraint(QStringLiteral("REFERENCES customers (id)")),
          ColumnDecl::integer(QStringLiteral("fiscal_close_id"))
              .constraint(QStringLiteral("REFERENCES fiscal_closures (id)")),
          ColumnDecl::integer(QStringLiteral("user_id")).constraint(QStringLiteral("REFERENCES users (id)")),
          ColumnDecl::dateTime(QStringLiteral("date")),
          ColumnDecl::real(QStringLiteral("subtotal")),
          ColumnDecl::real(QStringLiteral("tax")).nullable(),
          ColumnDecl::real(QStringLiteral("total")),
          ColumnDecl::boolean(QStringLiteral("is_synced")).defaultValue(false),
          ColumnDecl::integer(QStringLiteral("work_shift_id"))
              .nullable()
              .constraint(QStringLiteral("REFERENCES work_shifts (id)")),
          ColumnDecl::boolean(QStringLiteral("is_credit")).defaultValue(false),
          ColumnDecl::real(QStringLiteral("balance")).defaultValue(0.0),
          ColumnDecl::text(QStringLiteral("status")).defaultValue(QStringLiteral("active")),
      });
  return table;
}

TALLORA_ROW_RECORD_IMPL(Invoice)
TALLORA_COMPANION_IMPL(InvoicesCompanion)
