#pragma once
// A plain main layout for the shell route until the real one exists: a sidebar
// with the main sections on the left and the shell's own navigator on the right.

#include "ui/shell/app_router.h"

ShellFrame buildPlaceholderShell(Ref ref);
