/*
 * Passes invoice item calls on to the DAO obtained from the database object and turns whole rows
 * into domain models.
 */
#include "data/sale/invoice_item_repository.h"

#include "store/engine/app_database.h"
#include "store/sale/invoice_items_table.h"

InvoiceItemRepository::InvoiceItemRepository(AppDatabase& db) : dao_(db.member<InvoiceItemDao>()) {}

std::vector<InvoiceItemModel> InvoiceItemRepository::getItemsByInvoice(qint64 invoiceId) {
  std::vector<InvoiceItemModel> out;
  // The braces fill the model by position, so a change in its field order must be repeated here.
  for (const InvoiceItem& r : dao_.getItemsByInvoice(invoiceId))
    out.push_back(InvoiceItemModel{r.id, r.invoiceId, r.productId, r.quantity, r.price, r.total});
  return out;
}

std::vector<InvoiceItemNameRow> InvoiceItemRepository::getItemsWithProductName(qint64 invoiceId) {
  return dao_.getItemsWithProductName(invoiceId);
}

qint64 InvoiceItemRepository::addItem(const InvoiceItemModel& item) { return dao_.insertItemModel(item); }
