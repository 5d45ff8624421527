#pragma once
// One sold line of an invoice, and the same line with its product's name.

#include <QString>

struct InvoiceItemModel {
  qint64 id = 0;
  qint64 invoiceId = 0;
  qint64 productId = 0;
  qint64 quantity = 0;
  double price = 0.0;  // unit price at the time of sale
  double total = 0.0;  // line total

  friend bool operator==(const InvoiceItemModel&, const InvoiceItemModel&) = default;
};

struct InvoiceItemWithProduct : InvoiceItemModel {
  QString productName;  // "Desconocido" when the product no longer exists

  static InvoiceItemWithProduct from(const InvoiceItemModel& item, QString productName) {
    InvoiceItemWithProduct r;
    static_cast<InvoiceItemModel&>(r) = item;
    r.productName = std::move(productName);
    return r;
  }
};
