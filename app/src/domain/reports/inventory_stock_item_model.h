#pragma once
// One line of the current stock report.

#include <QString>
#include <optional>

struct InventoryStockItemModel {
  QString productName;
  std::optional<QString> categoryName;  // none without a category, or when it was deleted
  qint64 stock = 0;
  std::optional<double> cost;
  bool isLowStock = false;  // stock at or under the threshold the query was given

  friend bool operator==(const InventoryStockItemModel&, const InventoryStockItemModel&) = default;
};
