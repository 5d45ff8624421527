#include "state/update/app_version_providers.h"

#include "services/update/app_version_service.h"

const Provider<FutureNotifier<AppVersionInfo>> appVersionInfoProvider("appVersionInfoProvider", [](Ref&) {
  return std::make_unique<FutureNotifier<AppVersionInfo>>(AppVersionService::current());
});

const Provider<QList<ReleaseNote>> bundledReleaseNotesProvider("bundledReleaseNotesProvider", [](Ref&) {
  return AppVersionService::bundledReleaseNotes();
});

const AutoDisposeProvider<FutureNotifier<std::optional<LatestRelease>>> latestPublishedReleaseProvider(
    "latestPublishedReleaseProvider", [](Ref&) {
      return std::make_unique<FutureNotifier<std::optional<LatestRelease>>>(AppVersionService::latestPublished());
    });
