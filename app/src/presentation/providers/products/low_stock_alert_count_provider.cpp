/*
 * Reads the inventory switch and the threshold from settings row 1, then counts the matching
 * products, both within one database run. The provider starts the count when it is built and holds
 * its result.
 */
#include "presentation/providers/products/low_stock_alert_count_provider.h"

#include "infrastructure/database/app_database.h"
#include "presentation/providers/app_database_provider.h"

QCoro::Task<std::optional<int>> countLowStockProducts(AppDatabase* db) {
  const std::optional<int> count = co_await db->run([](AppDatabase& d) -> std::optional<int> {
    const auto settings = d.customSelectSingleOrNull(QStringLiteral(
        "SELECT enable_inventory, low_stock_alert_threshold FROM general_settings_table WHERE id = 1"));
    // None means no count applies; 0 means the count ran and found nothing.
    if (!settings) return std::nullopt;
    if (settings->at(0).toInteger() != 1) return std::nullopt;
    if (settings->at(1).isNull()) return std::nullopt;
    // Threshold 5 counts stocks of 5, 0 and -2; SQL leaves out a NULL stock.
    const QueryRows rows = d.customSelect(QStringLiteral("SELECT COUNT(*) FROM products WHERE stock <= ?"),
                                          {SqlValue(settings->at(1).toInteger())});
    return rows.empty() ? 0 : int(rows.front().at(0).toInteger());
  });
  co_return count;
}

const AutoDisposeProvider<FutureNotifier<std::optional<int>>> lowStockAlertCountProvider(
    "lowStockAlertCountProvider", [](Ref& ref) {
      AppDatabase* db = &ref.read(appDatabaseProvider);
      return std::make_unique<FutureNotifier<std::optional<int>>>(countLowStockProducts(db));
    });
