/*
 * Creates the controller, with no guard passed in, that page and sidebar share.
 */
#include "state/production/unsaved_changes_guard_provider.h"

const Provider<StateController<UnsavedChangesGuard>> unsavedChangesGuardProvider(
    "unsavedChangesGuardProvider", [](Ref&) { return std::make_unique<StateController<UnsavedChangesGuard>>(); });
