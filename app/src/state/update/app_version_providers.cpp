/*
 * Connects AppVersionService to providers. The running version and the newest published release
 * are futures held by a FutureNotifier, and both requests are given what keptAppVersionProvider
 * yields. The bundled notes are a plain list, so their readers have no loading state to handle.
 */
#include "state/update/app_version_providers.h"

#include "services/update/app_version_service.h"

const Provider<KeptAppVersion> keptAppVersionProvider("keptAppVersionProvider", [](Ref&) { return KeptAppVersion(); });

const Provider<FutureNotifier<AppVersionInfo>> appVersionInfoProvider("appVersionInfoProvider", [](Ref& ref) {
  return std::make_unique<FutureNotifier<AppVersionInfo>>(AppVersionService::current(ref.read(keptAppVersionProvider)));
});

const Provider<QList<ReleaseNote>> bundledReleaseNotesProvider("bundledReleaseNotesProvider", [](Ref&) {
  return AppVersionService::bundledReleaseNotes();
});

const AutoDisposeProvider<FutureNotifier<std::optional<LatestRelease>>> latestPublishedReleaseProvider(
    "latestPublishedReleaseProvider", [](Ref& ref) {
      return std::make_unique<FutureNotifier<std::optional<LatestRelease>>>(
          AppVersionService::latestPublished(ref.read(keptAppVersionProvider)));
    });
