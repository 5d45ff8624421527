#pragma once
// The running version and the bundled release notes, kept for the process.

#include "core/state/async_notifiers.h"
#include "core/state/provider.h"
#include "infrastructure/services/update/app_version_info.h"

#include <QList>

extern const Provider<FutureNotifier<AppVersionInfo>> appVersionInfoProvider;
extern const Provider<QList<ReleaseNote>> bundledReleaseNotesProvider;
