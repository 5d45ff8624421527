#pragma once
// The container's print output: the viewer its prints are handed to. Read it
// where a print is handed to a printer helper:
//
//   co_await BillingPrinterHelper::printInvoice(context.to(ref.read(printOutputProvider)), …);
//   ref.read(printOutputProvider).viewer = recorder;   // tests

#include "base/state/provider.h"
#include "services/printing/print_context.h"

extern const Provider<PrintOutput> printOutputProvider;
