#pragma once
// How many products are at or under the general low-stock threshold, for the
// notification centre: none while the general settings are not loaded,
// inventory control is off or no threshold is set; every product counts,
// active or not, and the per-product threshold plays no part. Rebuilt on any
// change of the general settings and after nobody watched it; not on stock
// changes.

#include "base/state/async_notifiers.h"
#include "base/state/provider_container.h"
#include "state/shell/data_access_providers.h"

#include <optional>

class AppDatabase;
class ReportsRepository;
struct GeneralSettingsModel;

// The count for `settings` (none when there are none) through the stock report.
QCoro::Task<std::optional<int>> countLowStockProducts(std::optional<GeneralSettingsModel> settings,
                                                      DataAccess<ReportsRepository> reports);
// The same, with the settings row read from `db`.
QCoro::Task<std::optional<int>> countLowStockProducts(AppDatabase* db);

extern const AutoDisposeProvider<FutureNotifier<std::optional<int>>> lowStockAlertCountProvider;
