#pragma once
// The system's printers as the setup wizard's printer step reads them:
// listed once, on first read, and kept for the process.

#include "base/state/async_notifiers.h"
#include "base/state/provider.h"

#include <QStringList>

extern const Provider<FutureNotifier<QStringList>> systemPrintersProvider;
