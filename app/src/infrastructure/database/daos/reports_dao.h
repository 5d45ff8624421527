#pragma once
// Read-only report queries. Worker side: call only inside a unit of work.
// A sale is an invoice whose status is "active"; both bounds of a period are
// included, on the stored whole seconds.

#include "domain/models/inventory_stock_item_model.h"
#include "domain/models/product_sale_detail_model.h"
#include "domain/models/profit_report_item_model.h"
#include "domain/models/report_stats_model.h"
#include "domain/models/top_selling_product_model.h"

#include <QDateTime>
#include <optional>
#include <vector>

class AppDatabase;

class ReportsDao {
 public:
  explicit ReportsDao(AppDatabase& db) : db_(db) {}

  // The sold lines of the given products, newest sale first; no ids reads nothing.
  std::vector<ProductSaleDetailModel> getProductSalesDetail(std::vector<qint64> productIds, const QDateTime& from,
                                                            const QDateTime& to);
  // The ten products sold in the largest quantities.
  std::vector<TopSellingProductModel> getTopSellingProducts(const QDateTime& from, const QDateTime& to);
  // Every product sold, by revenue, with today's cost.
  std::vector<ProfitReportItemModel> getProfitReport(const QDateTime& from, const QDateTime& to);
  // Every product with its category name, active or not, by name; only one
  // category's when `categoryId` is given, only stock ≤ threshold when
  // `lowStockOnly`.
  std::vector<InventoryStockItemModel> getCurrentStockReport(bool lowStockOnly, qint64 threshold,
                                                             std::optional<qint64> categoryId = std::nullopt);
  // Sales, payments per method, closing differences and withdrawals of the period.
  ReportStatsModel getCustomReportStats(const QDateTime& from, const QDateTime& to);

 private:
  AppDatabase& db_;
};
