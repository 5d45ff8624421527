/*
 * Records the start-up call in ServiceCallLog and finishes without suspending.
 */
#include "infrastructure/services/cloud/rest_auth_session.h"

#include "infrastructure/services/cloud/service_call_log.h"

QCoro::Task<void> RestAuthSession::init() {
  ServiceCallLog::record(QStringLiteral("RestAuthSession::init"));
  co_return;
}
