/*
 * Records the call under its name, then completes at once without awaiting anything.
 */
#include "infrastructure/services/support/support_chat_service.h"

#include "infrastructure/services/cloud/service_call_log.h"

QCoro::Task<void> SupportChatService::retryPendingCloses() {
  ServiceCallLog::record(QStringLiteral("SupportChatService::retryPendingCloses"));
  co_return;
}
