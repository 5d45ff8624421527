/*
 * Keeps one process-wide list of call names in the order recorded, repeats included; calls() hands
 * out a copy.
 */
#include "services/cloud/service_call_log.h"

namespace {
QStringList& entries() {
  static QStringList list;
  return list;
}
}  // namespace

void ServiceCallLog::record(const QString& call) { entries().append(call); }
QStringList ServiceCallLog::calls() { return entries(); }
int ServiceCallLog::count(const QString& call) { return int(entries().count(call)); }
void ServiceCallLog::clear() { entries().clear(); }
