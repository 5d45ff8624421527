/*
 * Ties the report queries to the application database by giving the watched appDatabaseProvider
 * value to a DataAccess for ReportsRepository.
 */
#include "state/reports/reports_repository_provider.h"

#include "base/state/provider_container.h"
#include "store/engine/app_database.h"
#include "data/reports/reports_repository.h"
#include "state/shell/app_database_provider.h"

const Provider<DataAccess<ReportsRepository>> reportsRepositoryProvider("reportsRepositoryProvider", [](Ref& ref) {
  return DataAccess<ReportsRepository>(ref.watch(appDatabaseProvider));
});
