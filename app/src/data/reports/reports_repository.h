#pragma once
// The report queries as the screens and the low-stock count read them; read
// only. Worker side: call only inside a unit of work. A sale is an invoice
// whose status is "active"; both bounds of a period are included, on the
// stored whole seconds.

#include "domain/reports/inventory_stock_item_model.h"
#include "domain/reports/product_sale_detail_model.h"
#include "domain/reports/profit_report_item_model.h"
#include "domain/reports/report_stats_model.h"
#include "domain/reports/top_selling_product_model.h"

#include <QDateTime>
#include <optional>
#include <vector>

class AppDatabase;

// The filters of the stock report: one category or all, only the products at
// or under the threshold or all; every line is flagged against the threshold.
struct StockReportFilter {
  bool lowStockOnly = false;
  qint64 threshold = 5;
  std::optional<qint64> categoryId;
};

// The figures above the stock report's table, over all its lines.
struct StockReportTotals {
  qint64 products = 0;
  qint64 lowStock = 0;
  double value = 0;  // cost × stock, a missing cost counting 0

  friend bool operator==(const StockReportTotals&, const StockReportTotals&) = default;
};

// Where the next page of the stock report starts: after this name and id.
struct StockReportCursor {
  QString name;
  qint64 id = 0;
};

struct StockReportPage {
  std::vector<InventoryStockItemModel> items;
  std::optional<StockReportCursor> next;  // none after the last line
};

class ReportsRepository {
public:
  explicit ReportsRepository(AppDatabase& db) : db_(db) {}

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
  // The same lines a page at a time (at most `limit`, after `after`), and
  // their totals, summed in the list's order as a whole read would.
  StockReportPage getCurrentStockPage(const StockReportFilter& filter, std::optional<StockReportCursor> after,
                                      qint64 limit);
  StockReportTotals getCurrentStockTotals(const StockReportFilter& filter);
  // How many lines the stock report has under `filter`, without reading them.
  qint64 countStockLines(const StockReportFilter& filter);
  // Sales, payments per method, closing differences and withdrawals of the period.
  ReportStatsModel getCustomReportData(const QDateTime& from, const QDateTime& to);

private:
  AppDatabase& db_;
};
