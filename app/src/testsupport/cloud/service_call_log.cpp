/*
 * Appends each call in order and counts exact matches.
 */
#include "testsupport/cloud/service_call_log.h"

void ServiceCallLog::called(const QString& call) { calls_.append(call); }

int ServiceCallLog::count(const QString& call) const { return int(calls_.count(call)); }
