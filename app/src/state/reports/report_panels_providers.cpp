/*
 * Holds the filters of the report panels and the queries that depend on them. A report provider
 * watches its filter provider, so changing a filter rebuilds it with a new query, whose lambda
 * carries its own copy of the filter values. The coroutines at the end serve scrolling, printing
 * and export: they take the database and filter as arguments and leave the providers untouched.
 */
#include "state/reports/report_panels_providers.h"

#include "base/state/provider_container.h"
#include "store/engine/app_database.h"
#include "data/inventory/stock_movements_repository.h"
#include "data/reports/reports_repository.h"
#include "state/shell/data_access_providers.h"
#include "state/reports/reports_repository_provider.h"

std::optional<qint64> parseStockThreshold(const QString& text) {
  bool ok = false;
  // The conversion also fails for empty text, fractions and numbers beyond 64 bits. " 12 " gives
  // 12 and "-3" gives -3, while "2.5" gives none.
  const qint64 v = text.trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(v) : std::nullopt;
}

namespace {

// Shared by the list reports. It watches the repository on behalf of the provider being built, so
// it has to be called from that provider's builder with its ref. The query should capture by
// value, since it can run after the builder has returned.
template <class T, class F>
std::unique_ptr<ReportValue<T>> reportValue(Ref& ref, F query) {
  auto task = ref.watch(reportsRepositoryProvider).run(std::move(query));
  return std::make_unique<ReportValue<T>>(std::move(task));
}

template <class T>
std::unique_ptr<StateController<T>> settable(T initial) {
  return std::make_unique<StateController<T>>(std::move(initial));
}

}  // namespace

const AutoDisposeProvider<StateController<InventoryStockFilters>> inventoryStockFiltersProvider(
    "inventoryStockFiltersProvider", [](Ref&) { return settable(InventoryStockFilters{}); });

StockReportFilter stockReportFilter(const InventoryStockFilters& f) {
  // The values are passed by position, in a different order from InventoryStockFilters, where the
  // category comes first.
  return StockReportFilter{f.lowStockOnly, f.threshold, f.categoryId};
}

const AutoDisposeProvider<FutureNotifier<InventoryStockView>> inventoryStockReportProvider(
    "inventoryStockReportProvider", [](Ref& ref) {
      const StockReportFilter filter = stockReportFilter(ref.watch(inventoryStockFiltersProvider).state());
      auto task = ref.watch(reportsRepositoryProvider).run([filter](ReportsRepository& r) {
        // Totals and first page come from the same run call and the same filter, so they describe
        // the same set of lines. The empty cursor means starting at the beginning. The filter is
        // stored in the view too, so whoever holds it knows which filter its figures belong to.
        return InventoryStockView{filter, r.getCurrentStockTotals(filter),
                                  r.getCurrentStockPage(filter, std::nullopt, kInventoryStockPage)};
      });
      return std::make_unique<FutureNotifier<InventoryStockView>>(std::move(task));
    });

const AutoDisposeProvider<StateController<DateRangeFilter>> profitDateRangeProvider(
    "profitDateRangeProvider", [](Ref&) { return settable(DateRangeFilter::lastDays()); });

const AutoDisposeProvider<ReportValue<ProfitReportItemModel>> profitReportProvider(
    "profitReportProvider", [](Ref& ref) {
      // Taken out of the provider here, because the query lambda receives a repository and has no
      // access to ref.
      const DateRangeFilter p = ref.watch(profitDateRangeProvider).state();
      return reportValue<ProfitReportItemModel>(ref,
                                                [p](ReportsRepository& r) { return r.getProfitReport(p.from, p.to); });
    });

const AutoDisposeProvider<StateController<ProductsReportMode>> productsReportModeProvider(
    "productsReportModeProvider", [](Ref&) { return settable(ProductsReportMode::topSelling); });

const AutoDisposeProvider<StateController<DateRangeFilter>> topProductsDateRangeProvider(
    "topProductsDateRangeProvider", [](Ref&) { return settable(DateRangeFilter::lastDays()); });

const AutoDisposeProvider<ReportValue<TopSellingProductModel>> topProductsReportProvider(
    "topProductsReportProvider", [](Ref& ref) {
      const DateRangeFilter p = ref.watch(topProductsDateRangeProvider).state();
      return reportValue<TopSellingProductModel>(ref, [p](ReportsRepository& r) {
        return r.getTopSellingProducts(p.from, p.to);
      });
    });

// Separate from the top products period, so changing the dates in one mode leaves the other's as
// they were.
const AutoDisposeProvider<StateController<DateRangeFilter>> productSalesDateRangeProvider(
    "productSalesDateRangeProvider", [](Ref&) { return settable(DateRangeFilter::lastDays()); });

const AutoDisposeProvider<StateController<std::vector<qint64>>> selectedProductsForSalesProvider(
    "selectedProductsForSalesProvider", [](Ref&) { return settable(std::vector<qint64>{}); });

namespace {
// The notifier is built from a task even when there is nothing to read, so this one completes with
// an empty list.
QCoro::Task<std::vector<ProductSaleDetailModel>> noSalesLines() { co_return std::vector<ProductSaleDetailModel>{}; }
}  // namespace

const AutoDisposeProvider<ReportValue<ProductSaleDetailModel>> productSalesDetailProvider(
    "productSalesDetailProvider", [](Ref& ref) {
      // Choosing a product later rebuilds this provider, and that run goes on to watch the period
      // as well.
      const std::vector<qint64> ids = ref.watch(selectedProductsForSalesProvider).state();
      // Nothing chosen: no read, and the period is not followed.
      if (ids.empty()) return std::make_unique<ReportValue<ProductSaleDetailModel>>(noSalesLines());
      const DateRangeFilter p = ref.watch(productSalesDateRangeProvider).state();
      return reportValue<ProductSaleDetailModel>(ref, [ids, p](ReportsRepository& r) {
        return r.getProductSalesDetail(ids, p.from, p.to);
      });
    });

const AutoDisposeProvider<StateController<KardexFilters>> kardexFiltersProvider("kardexFiltersProvider", [](Ref&) {
  return settable(KardexFilters{});
});


// Continues the list that InventoryStockView::firstPage begins. It needs the same filter as that
// page, or the cursor would point into a different list; the page size is the same constant.
QCoro::Task<StockReportPage> readCurrentStockPage(AppDatabase* db, StockReportFilter filter, StockReportCursor after) {
  auto reading = DataAccess<ReportsRepository>(*db).run([filter, after](ReportsRepository& reports) {
    return reports.getCurrentStockPage(filter, after, kInventoryStockPage);
  });
  StockReportPage page = co_await std::move(reading);
  co_return page;
}

// Reads the whole stock list without a page limit, for uses that need more than the rows scrolled
// so far.
QCoro::Task<std::vector<InventoryStockItemModel>> readCurrentStockReport(AppDatabase* db, StockReportFilter filter) {
  auto reading = DataAccess<ReportsRepository>(*db).run([filter](ReportsRepository& reports) {
    return reports.getCurrentStockReport(filter.lowStockOnly, filter.threshold, filter.categoryId);
  });
  std::vector<InventoryStockItemModel> items = co_await std::move(reading);
  co_return items;
}

// builtAt comes from the caller, so the table bears the moment it was asked for, however long the
// read takes.
QCoro::Task<ReportTable> readKardexReportTable(AppDatabase* db, StockMovementFilter filter, QDateTime builtAt) {
  auto reading = DataAccess<StockMovementsRepository>(*db).run([filter, builtAt](StockMovementsRepository& movements) {
    return kardexReportTable(movements.getMovements(filter), builtAt);
  });
  ReportTable table = co_await std::move(reading);
  co_return table;
}

// Pages by position, unlike the stock list with its cursor: offset 200 and limit 100 skip 200
// movements and return up to 100 after them.
QCoro::Task<std::vector<StockMovementModel>> readStockMovements(AppDatabase* db, StockMovementFilter filter,
                                                                qint64 offset, qint64 limit) {
  auto reading =
      DataAccess<StockMovementsRepository>(*db).run([filter, offset, limit](StockMovementsRepository& movements) {
        return movements.getMovements(filter, offset, limit);
      });
  std::vector<StockMovementModel> lines = co_await std::move(reading);
  co_return lines;
}
