#pragma once
// The leave question of a page with unsaved edits (the calibration screen):
// the page puts its question here while it has unsaved edits and takes it out
// when it has none; the sidebar asks it before going to another section and
// goes only on a yes.

#include "base/state/notifier.h"
#include "base/state/provider.h"

#include <QCoro/QCoroTask>

#include <functional>

// Answers whether to leave (yes: the edits may be lost).
using UnsavedChangesGuard = std::function<QCoro::Task<bool>()>;

// Empty while no page has unsaved edits.
extern const Provider<StateController<UnsavedChangesGuard>> unsavedChangesGuardProvider;
