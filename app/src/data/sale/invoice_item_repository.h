#pragma once
// Invoice items as models. Worker side: call only inside a unit of work.

#include "data/sale/invoice_item_dao.h"

class InvoiceItemRepository {
public:
  explicit InvoiceItemRepository(AppDatabase& db);

  std::vector<InvoiceItemModel> getItemsByInvoice(qint64 invoiceId);
  std::vector<InvoiceItemNameRow> getItemsWithProductName(qint64 invoiceId);
  qint64 addItem(const InvoiceItemModel& item);

private:
  InvoiceItemDao& dao_;
};
