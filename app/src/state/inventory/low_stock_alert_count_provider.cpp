/*
 * Counts the products low on stock under the general settings and publishes the count as a
 * provider. Both overloads end in the same stock report query, one with settings handed in and the
 * other after reading them from the database.
 */
#include "state/inventory/low_stock_alert_count_provider.h"

#include "domain/settings/general_settings_model.h"
#include "store/engine/app_database.h"
#include "data/settings/general_settings_repository.h"
#include "data/reports/reports_repository.h"
#include "state/reports/reports_repository_provider.h"
#include "state/settings/general_settings_provider.h"

QCoro::Task<std::optional<int>> countLowStockProducts(std::optional<GeneralSettingsModel> settings,
                                                      DataAccess<ReportsRepository> reports) {
  // Settings are tested first because the other two tests dereference them. The threshold is
  // tested for presence, so a threshold of 0 still runs the count.
  if (!settings || !settings->enableInventory || !settings->lowStockAlertThreshold) co_return std::nullopt;
  const qint64 threshold = *settings->lowStockAlertThreshold;
  const int count = co_await reports.run([threshold](ReportsRepository& r) {
    return int(r.countStockLines({true, threshold, {}}));
  });
  co_return count;
}

QCoro::Task<std::optional<int>> countLowStockProducts(AppDatabase* db) {
  auto reading =
      DataAccess<GeneralSettingsRepository>(*db).run([](GeneralSettingsRepository& r) { return r.findSettings(); });
  std::optional<GeneralSettingsModel> settings = co_await std::move(reading);
  auto task = countLowStockProducts(std::move(settings), DataAccess<ReportsRepository>(*db));
  const std::optional<int> count = co_await std::move(task);
  co_return count;
}

const AutoDisposeProvider<FutureNotifier<std::optional<int>>> lowStockAlertCountProvider(
    "lowStockAlertCountProvider", [](Ref& ref) {
      // Watched, so a change of the settings builds a new notifier with a new count.
      const GeneralSettingsModel* settings = ref.watch(generalSettingsProvider).record();
      std::optional<GeneralSettingsModel> held;
      // Copied out of the holder, since the count runs on after this builder returns and the
      // record may be replaced meanwhile.
      if (settings) held = *settings;
      return std::make_unique<FutureNotifier<std::optional<int>>>(
          countLowStockProducts(std::move(held), ref.watch(reportsRepositoryProvider)));
    });
