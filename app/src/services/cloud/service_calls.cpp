/*
 * Holds one process-wide listener and passes call names to it, dropping them when none is set.
 */
#include "services/cloud/service_calls.h"

namespace {
ServiceCallListener serviceCallListener = nullptr;
}  // namespace

void setServiceCallListener(ServiceCallListener listener) { serviceCallListener = listener; }

void noteServiceCall(const QString& call) {
  if (serviceCallListener) serviceCallListener(call);
}
