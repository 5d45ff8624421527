#include "testsupport/cloud/service_call_log.h"

#include "services/cloud/service_calls.h"

namespace {
QStringList& entries() {
  static QStringList list;
  return list;
}

void record(const QString& call) { entries().append(call); }

// Set while the program loads, before any test starts a service.
[[maybe_unused]] const bool listening = (setServiceCallListener(&record), true);
}  // namespace

QStringList ServiceCallLog::calls() { return entries(); }
int ServiceCallLog::count(const QString& call) { return int(entries().count(call)); }
void ServiceCallLog::clear() { entries().clear(); }
