#pragma once
// The report queries as the screens and the low-stock count read them.
// Worker side: call only inside a unit of work.

#include "domain/models/inventory_stock_item_model.h"

#include <optional>
#include <vector>

class AppDatabase;
class ReportsDao;

class ReportsRepository {
 public:
  explicit ReportsRepository(AppDatabase& db);

  std::vector<InventoryStockItemModel> getCurrentStockReport(bool lowStockOnly, qint64 threshold,
                                                             std::optional<qint64> categoryId = std::nullopt);

 private:
  ReportsDao& dao_;
};
