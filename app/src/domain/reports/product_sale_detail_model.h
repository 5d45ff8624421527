#pragma once
// One sold line of the chosen products' sales detail.

#include <QDateTime>
#include <QString>

struct ProductSaleDetailModel {
  QDateTime date;  // the invoice's date
  qint64 invoiceId = 0;
  QString productName;
  qint64 quantity = 0;
  double price = 0.0;
  double total = 0.0;

  friend bool operator==(const ProductSaleDetailModel&, const ProductSaleDetailModel&) = default;
};
