#include "data/reports/reports_repository.h"

#include "store/engine/app_database.h"
#include "data/reports/reports_dao.h"

ReportsRepository::ReportsRepository(AppDatabase& db) : dao_(db.member<ReportsDao>()) {}

std::vector<ProductSaleDetailModel> ReportsRepository::getProductSalesDetail(std::vector<qint64> productIds,
                                                                             const QDateTime& from,
                                                                             const QDateTime& to) {
  return dao_.getProductSalesDetail(std::move(productIds), from, to);
}

std::vector<TopSellingProductModel> ReportsRepository::getTopSellingProducts(const QDateTime& from,
                                                                             const QDateTime& to) {
  return dao_.getTopSellingProducts(from, to);
}

std::vector<ProfitReportItemModel> ReportsRepository::getProfitReport(const QDateTime& from, const QDateTime& to) {
  return dao_.getProfitReport(from, to);
}

std::vector<InventoryStockItemModel> ReportsRepository::getCurrentStockReport(bool lowStockOnly, qint64 threshold,
                                                                              std::optional<qint64> categoryId) {
  return dao_.getCurrentStockReport(lowStockOnly, threshold, categoryId);
}

StockReportPage ReportsRepository::getCurrentStockPage(const StockReportFilter& filter,
                                                       std::optional<StockReportCursor> after, qint64 limit) {
  return dao_.getCurrentStockPage(filter, std::move(after), limit);
}

qint64 ReportsRepository::countStockLines(const StockReportFilter& filter) { return dao_.countStockLines(filter); }

StockReportTotals ReportsRepository::getCurrentStockTotals(const StockReportFilter& filter) {
  return dao_.getCurrentStockTotals(filter);
}

ReportStatsModel ReportsRepository::getCustomReportData(const QDateTime& from, const QDateTime& to) {
  return dao_.getCustomReportStats(from, to);
}
