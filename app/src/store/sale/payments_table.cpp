/*
 * Defines the schema of `payments`, which ties each amount to an invoice and a method, and
 * supplies the implementation macros for its record and companion.
 */
#include "store/sale/payments_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& PaymentsTable::descriptor() {
  // Where foreign keys are enforced, deleting an invoice deletes its payments too. The received
  // and change amounts may be null, but the amount itself is required and has no default.
  static const TableDescriptor table(
      QStringLiteral("payments"),
      {
          ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
          ColumnDecl::integer(QStringLiteral("invoice_id"))
              .constraint(QStringLiteral("REFERENCES invoices (id) ON DELETE CASCADE")),
          // Not nullable although the reference says SET NULL: deleting a used method fails.
          ColumnDecl::integer(QStringLiteral("method_id"))
              .constraint(QStringLiteral("REFERENCES payment_methods (id) ON DELETE SET NULL")),
          ColumnDecl::real(QStringLiteral("amount")),
          ColumnDecl::real(QStringLiteral("received_amount")).nullable(),
          ColumnDecl::real(QStringLiteral("change_given")).nullable(),
          ColumnDecl::dateTime(QStringLiteral("date")).defaultNow(),
          ColumnDecl::text(QStringLiteral("note")).nullable(),
      });
  return table;
}

TALLORA_ROW_RECORD_IMPL(Payment)
TALLORA_COMPANION_IMPL(PaymentsCompanion)
