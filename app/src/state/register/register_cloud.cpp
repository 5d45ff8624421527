/*
 * Reads the current settings on each call to gate cloud mirroring by switch and identifier;
 * handing out the mirror makes no such check, so ask for the identifier first.
 */
#include "state/register/register_cloud.h"

#include "state/cloud/cloud_sync_providers.h"
#include "state/settings/general_settings_provider.h"

std::optional<QString> registerCloudBusinessId(const Ref& ref) {
  const GeneralSettingsModel* general = ref.read(generalSettingsProvider).record();
  if (!general || !general->cloudSyncEnabled || !general->cloudBusinessId) return std::nullopt;
  if (general->cloudBusinessId->size() < 3) return std::nullopt;
  return general->cloudBusinessId;
}

const CloudRegisterSync& registerCloud(const Ref& ref) { return ref.read(cloudRegisterSyncProvider); }
