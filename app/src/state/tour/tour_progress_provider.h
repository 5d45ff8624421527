#pragma once
// The counts the onboarding tour judges its steps by, as a watch over the
// products, fiscal_closures and invoices tables. Auto-disposed: it runs only
// while the tour's gate is open and someone listens.
//
//   auto sub = ref.listen(tourProgressProvider, [](StreamNotifier<TourProgress>& s) { ... }, true);

#include "base/state/async_notifiers.h"
#include "base/state/provider.h"
#include "state/tour/tour_engine.h"

class AppDatabase;

// The four counts, read in one unit of work (so they agree with each other);
// runs inside one.
TourProgress readTourProgress(AppDatabase& db);

extern const AutoDisposeProvider<StreamNotifier<TourProgress>> tourProgressProvider;
