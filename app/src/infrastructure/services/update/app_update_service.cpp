/*
 * Completes at once with an empty result, touching neither network nor disk.
 */
#include "infrastructure/services/update/app_update_service.h"

QCoro::Task<std::optional<AvailableUpdate>> AppUpdateService::find() { co_return std::nullopt; }
