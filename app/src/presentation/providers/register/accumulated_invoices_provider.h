#pragma once
// The accumulated invoices of one closing (bills paid with money of earlier
// days), oldest first. Rebuilt when invalidated after a write.
//
//   const auto& list = ref.watch(accumulatedInvoicesProvider(closureId)).state();

#include "core/state/async_notifiers.h"
#include "core/state/provider.h"
#include "infrastructure/database/tables/credits/accumulated_invoices_table.h"

#include <vector>

extern const ProviderFamily<FutureNotifier<std::vector<AccumulatedInvoice>>, qint64> accumulatedInvoicesProvider;
