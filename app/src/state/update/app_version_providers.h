#pragma once
// The running version and the bundled release notes, kept for the process;
// the newest published release, asked anew whenever a screen starts watching.

#include "base/state/async_notifiers.h"
#include "base/state/provider.h"
#include "services/update/app_version_info.h"
#include "services/update/app_version_service.h"

#include <QList>
#include <optional>

// Where this container keeps the running version once read.
extern const Provider<KeptAppVersion> keptAppVersionProvider;
extern const Provider<FutureNotifier<AppVersionInfo>> appVersionInfoProvider;
extern const Provider<QList<ReleaseNote>> bundledReleaseNotesProvider;
// Dropped when no screen listens, so each visit of the about screen asks again;
// "Buscar de nuevo" invalidates it.
extern const AutoDisposeProvider<FutureNotifier<std::optional<LatestRelease>>> latestPublishedReleaseProvider;
