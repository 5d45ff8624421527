/*
 * Starts the container's print output as a default-built PrintOutput.
 */
#include "state/printing/print_output_provider.h"

const Provider<PrintOutput> printOutputProvider("printOutputProvider", [](Ref&) { return PrintOutput{}; });
