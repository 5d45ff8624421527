#pragma once
// The report queries as the screens and the low-stock count read them.
// Worker side: call only inside a unit of work.

#include "domain/reports/inventory_stock_item_model.h"
#include "domain/reports/product_sale_detail_model.h"
#include "domain/reports/profit_report_item_model.h"
#include "domain/reports/report_stats_model.h"
#include "domain/reports/top_selling_product_model.h"
#include "data/reports/reports_dao.h"

#include <QDateTime>
#include <optional>
#include <vector>

class AppDatabase;

class ReportsRepository {
public:
  explicit ReportsRepository(AppDatabase& db);

  std::vector<ProductSaleDetailModel> getProductSalesDetail(std::vector<qint64> productIds, const QDateTime& from,
                                                            const QDateTime& to);
  std::vector<TopSellingProductModel> getTopSellingProducts(const QDateTime& from, const QDateTime& to);
  std::vector<ProfitReportItemModel> getProfitReport(const QDateTime& from, const QDateTime& to);
  std::vector<InventoryStockItemModel> getCurrentStockReport(bool lowStockOnly, qint64 threshold,
                                                             std::optional<qint64> categoryId = std::nullopt);
  StockReportPage getCurrentStockPage(const StockReportFilter& filter, std::optional<StockReportCursor> after,
                                      qint64 limit);
  StockReportTotals getCurrentStockTotals(const StockReportFilter& filter);
  qint64 countStockLines(const StockReportFilter& filter);
  ReportStatsModel getCustomReportData(const QDateTime& from, const QDateTime& to);

private:
  ReportsDao& dao_;
};
