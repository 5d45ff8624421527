#pragma once
// The cloud and support services name each call they make
// ("RestAuthSession::init", "CloudSyncService::syncSale", …). The program
// itself does nothing with the names: a test sets a listener to see which
// calls were made and in which order. One listener for the process, as there
// is one log; UI thread only.

#include <QString>

using ServiceCallListener = void (*)(const QString& call);

// Replaces the listener; nullptr leaves none.
void setServiceCallListener(ServiceCallListener listener);
void noteServiceCall(const QString& call);
