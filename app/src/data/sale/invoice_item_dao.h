#pragma once
// Data access of `invoice_items` (declares invoice_items and products).
// Worker side: call only inside a unit of work.

#include "domain/sale/invoice_item_model.h"

#include <QString>
#include <vector>

class AppDatabase;
struct InvoiceItem;

// One line of a sale with its product's name, as receipts print it.
struct InvoiceItemNameRow {
  QString name;  // "Desconocido" when the product no longer exists
  qint64 quantity = 0;
  double price = 0.0;
  double total = 0.0;

  friend bool operator==(const InvoiceItemNameRow&, const InvoiceItemNameRow&) = default;
};

class InvoiceItemDao {
public:
  static const char* const kUnknownProductName;  // "Desconocido"

  explicit InvoiceItemDao(AppDatabase& db) : db_(db) {}

  std::vector<InvoiceItem> getItemsByInvoice(qint64 invoiceId);
  std::vector<InvoiceItemNameRow> getItemsWithProductName(qint64 invoiceId);
  qint64 insertItemModel(const InvoiceItemModel& item);

private:
  AppDatabase& db_;
};
