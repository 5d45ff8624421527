/*
 * Starts the system printer listing when the notifier is built, which then carries its result.
 */
#include "state/printing/printer_providers.h"

#include "services/printing/printer_discovery.h"

const Provider<FutureNotifier<QStringList>> systemPrintersProvider("systemPrintersProvider", [](Ref&) {
  return std::make_unique<FutureNotifier<QStringList>>(getAvailablePrinters());
});
