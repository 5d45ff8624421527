/*
 * Starts looking up the printers when the provider is built and holds the result in a
 * FutureNotifier.
 */
#include "presentation/providers/printer_providers.h"

#include "infrastructure/services/printer/printer_discovery.h"

const Provider<FutureNotifier<QStringList>> systemPrintersProvider(
    "systemPrintersProvider", [](Ref&) { return std::make_unique<FutureNotifier<QStringList>>(getAvailablePrinters()); });
