/*
 * Writes failed settings saves to the local log, under one fixed message with the cause.
 */
#include "state/settings/settings_holder.h"

#include "services/log/local_log_service.h"

namespace settings_detail {

const QString kSaveFailedLog = QStringLiteral("⚠️ [Ajustes] No se pudo guardar la configuración");

void logSaveFailure(const QString& cause) { LocalLogService::log(kSaveFailedLog, cause); }

}  // namespace settings_detail
