#pragma once
// One action carried across a sign-out to run after the next sign-in (the
// dashboard sets openShift before signing out to open a new work shift).
// The root navigator's key and popup tracker are in ui/shell/navigator.h.

#include "base/state/notifier.h"
#include "base/state/provider.h"

enum class PostLoginAction { none, openShift };

extern const Provider<StateController<PostLoginAction>> postLoginActionProvider;
