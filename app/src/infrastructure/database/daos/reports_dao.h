#pragma once
// Read-only report queries. Worker side: call only inside a unit of work.

#include "domain/models/inventory_stock_item_model.h"

#include <optional>
#include <vector>

class AppDatabase;

class ReportsDao {
 public:
  explicit ReportsDao(AppDatabase& db) : db_(db) {}

  // Every product with its category name, active or not, by name; only one
  // category's when `categoryId` is given, only stock ≤ threshold when
  // `lowStockOnly`.
  std::vector<InventoryStockItemModel> getCurrentStockReport(bool lowStockOnly, qint64 threshold,
                                                             std::optional<qint64> categoryId = std::nullopt);

 private:
  AppDatabase& db_;
};
