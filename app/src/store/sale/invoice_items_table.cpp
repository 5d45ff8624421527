/*
 * Defines the schema of `invoice_items` and supplies the implementation macros for its record and
 * companion.
 */
#include "store/sale/invoice_items_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& InvoiceItemsTable::descriptor() {
  // The two references carry NOT NULL inside their own text, which the constraint() texts of other
  // tables do not. Quantity, price and total have neither a default nor nullable(), so each needs
  // a value.
  static const TableDescriptor table(
      QStringLiteral("invoice_items"),
      {
          ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
          // Own definitions, spelt as existing files have them.
          ColumnDecl::integer(QStringLiteral("invoice_id"))
              .ownDefinition(QStringLiteral("NOT NULL REFERENCES invoices(id) ON DELETE CASCADE")),
          ColumnDecl::integer(QStringLiteral("product_id"))
              .ownDefinition(QStringLiteral("NOT NULL REFERENCES products(id)")),
          ColumnDecl::integer(QStringLiteral("quantity")),
          ColumnDecl::real(QStringLiteral("price")),
          ColumnDecl::real(QStringLiteral("total")),
      });
  return table;
}

TALLORA_ROW_RECORD_IMPL(InvoiceItem)
TALLORA_COMPANION_IMPL(InvoiceItemsCompanion)
