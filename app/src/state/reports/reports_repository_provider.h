#pragma once
// The report queries over the application database:
//
//   const auto lines = co_await ref.read(reportsRepositoryProvider).run(
//       [](ReportsRepository& r) { return r.getCurrentStockReport(true, 5); });

#include "state/shell/data_access_providers.h"

class ReportsRepository;

extern const Provider<DataAccess<ReportsRepository>> reportsRepositoryProvider;
