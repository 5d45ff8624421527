/*
 * Provides access to the reports repository on top of the application database, which it watches
 * instead of reading it once.
 */
#include "presentation/providers/reports/reports_repository_provider.h"

#include "core/state/provider_container.h"
#include "infrastructure/database/app_database.h"
#include "infrastructure/domain/repositories/reports_repository.h"
#include "presentation/providers/app_database_provider.h"

const Provider<DataAccess<ReportsRepository>> reportsRepositoryProvider(
    "reportsRepositoryProvider", [](Ref& ref) { return DataAccess<ReportsRepository>(ref.watch(appDatabaseProvider)); });
