#pragma once
// The holders of the stock, products and profit panels. All auto-disposed:
// they live while a shown panel reads them, so each visit starts from the
// defaults again.

#include "base/state/async_notifiers.h"
#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "domain/inventory/stock_movement_type.h"
#include "domain/reports/inventory_stock_item_model.h"
#include "domain/reports/product_sale_detail_model.h"
#include "domain/reports/profit_report_item_model.h"
#include "domain/inventory/stock_movement_model.h"
#include "domain/reports/top_selling_product_model.h"
#include "data/inventory/stock_movements_repository.h"
#include "data/reports/reports_repository.h"
#include "state/reports/date_range_filter.h"
#include "state/reports/report_table.h"

#include <optional>
#include <vector>

struct InventoryStockFilters {
  std::optional<qint64> categoryId;  // none: all categories
  bool lowStockOnly = false;
  qint64 threshold = 5;
};

// What the stock panel opens on, read in one unit: the totals over all its
// lines and the first page of them (the rest is read as the table scrolls).
constexpr qint64 kInventoryStockPage = 100;
struct InventoryStockView {
  StockReportFilter filter;
  StockReportTotals totals;
  StockReportPage firstPage;
};

// The stock panel's filters as the report's queries take them.
StockReportFilter stockReportFilter(const InventoryStockFilters& filters);

// The threshold typed in the stock panel: a whole number (negative allowed),
// else none and the threshold stays.
std::optional<qint64> parseStockThreshold(const QString& text);

// The kardex filters; the period applies only when both ends are set.
struct KardexFilters {
  std::optional<QDateTime> from;
  std::optional<QDateTime> to;
  std::vector<qint64> productIds;         // empty: all products
  std::optional<StockMovementType> type;  // none: all types
};

enum class ProductsReportMode { topSelling, singleProduct };

template <class T>
using ReportValue = FutureNotifier<std::vector<T>>;

extern const AutoDisposeProvider<StateController<InventoryStockFilters>> inventoryStockFiltersProvider;
extern const AutoDisposeProvider<FutureNotifier<InventoryStockView>> inventoryStockReportProvider;

extern const AutoDisposeProvider<StateController<DateRangeFilter>> profitDateRangeProvider;
extern const AutoDisposeProvider<ReportValue<ProfitReportItemModel>> profitReportProvider;

extern const AutoDisposeProvider<StateController<ProductsReportMode>> productsReportModeProvider;
extern const AutoDisposeProvider<StateController<DateRangeFilter>> topProductsDateRangeProvider;
extern const AutoDisposeProvider<ReportValue<TopSellingProductModel>> topProductsReportProvider;
extern const AutoDisposeProvider<StateController<DateRangeFilter>> productSalesDateRangeProvider;
extern const AutoDisposeProvider<StateController<std::vector<qint64>>> selectedProductsForSalesProvider;
extern const AutoDisposeProvider<ReportValue<ProductSaleDetailModel>> productSalesDetailProvider;

extern const AutoDisposeProvider<StateController<KardexFilters>> kardexFiltersProvider;

// The reads the stock and kardex panels make as their tables scroll and when
// a table is printed or exported: one unit each on `db`.
QCoro::Task<StockReportPage> readCurrentStockPage(AppDatabase* db, StockReportFilter filter, StockReportCursor after);
QCoro::Task<std::vector<InventoryStockItemModel>> readCurrentStockReport(AppDatabase* db, StockReportFilter filter);
// `limit` movements of the filter from `offset`.
QCoro::Task<std::vector<StockMovementModel>> readStockMovements(AppDatabase* db, StockMovementFilter filter,
                                                                qint64 offset, qint64 limit);
// The rows to print or export of every movement of the filter, made inside the
// unit: a year of them is too many to turn into texts on the UI thread.
QCoro::Task<ReportTable> readKardexReportTable(AppDatabase* db, StockMovementFilter filter, QDateTime builtAt);
