/*
 * Reads and writes rows of invoice_items, either whole or joined to products for the name a
 * receipt shows. The joined read takes its columns by position, so the SELECT list and the row
 * mapping have to change together.
 */
#include "data/sale/invoice_item_dao.h"

#include "store/engine/database_records.h"
#include "store/sale/invoice_items_table.h"

const char* const InvoiceItemDao::kUnknownProductName = "Desconocido";

std::vector<InvoiceItem> InvoiceItemDao::getItemsByInvoice(qint64 invoiceId) {
  return db_.selectFrom<InvoiceItem>().where(Where::eq(InvoiceItemsTable::invoiceId(), invoiceId)).get();
}

std::vector<InvoiceItemNameRow> InvoiceItemDao::getItemsWithProductName(qint64 invoiceId) {
  const QueryRows rows = db_.customSelect(
      QStringLiteral("SELECT \"p\".\"id\", \"p\".\"name\", \"ii\".\"quantity\", \"ii\".\"price\", \"ii\".\"total\""
                     " FROM \"invoice_items\" AS \"ii\""
                     " LEFT OUTER JOIN \"products\" AS \"p\" ON \"p\".\"id\" = \"ii\".\"product_id\""
                     " WHERE \"ii\".\"invoice_id\" = ?"),
      {invoiceId});
  std::vector<InvoiceItemNameRow> out;
  out.reserve(rows.size());
  // The test is on the product id in column 0, which the left join leaves null just when no
  // product matched; such a line keeps its quantity, price and total.
  for (const QueryRow& r : rows)
    out.push_back(InvoiceItemNameRow{r.at(0).isNull() ? QString::fromUtf8(kUnknownProductName) : r.at(1).toText(),
                                     r.at(2).toInteger(), r.at(3).toReal(), r.at(4).toReal()});
  return out;
}

qint64 InvoiceItemDao::insertItemModel(const InvoiceItemModel& item) {
  return db_.insert(
      InvoiceItemsCompanion::insert(item.invoiceId, item.productId, item.quantity, item.price, item.total));
}
