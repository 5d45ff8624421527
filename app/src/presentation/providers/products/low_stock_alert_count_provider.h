#pragma once
// How many products are at or under the general low-stock threshold, for the
// notification centre: none while inventory control is off or no threshold is
// set (or while the settings row is missing); every product counts, active or
// not, and the per-product threshold plays no part. Computed when first
// watched and again after nobody watched it; not recomputed on stock changes.
//
// This form reads the settings row and the products table itself; the
// catalogue's state holders take its place when they exist.

#include "core/state/async_notifiers.h"
#include "core/state/provider_container.h"

#include <optional>

class AppDatabase;

QCoro::Task<std::optional<int>> countLowStockProducts(AppDatabase* db);

extern const AutoDisposeProvider<FutureNotifier<std::optional<int>>> lowStockAlertCountProvider;
