#pragma once
// When the register mirrors to the cloud: the general settings loaded, sync
// on and a business identifier of at least 3 characters (not trimmed); and
// what it mirrors through.
//
//   if (const auto businessId = registerCloudBusinessId(ref))
//     detach(registerCloud(ref).syncClosureOpened(*businessId, closureId, amount), "…");

#include "base/state/provider_container.h"
#include "services/cloud/cloud_register_sync.h"

#include <QString>
#include <optional>

// The business identifier to mirror under, or none.
std::optional<QString> registerCloudBusinessId(const Ref& ref);

// The container's register mirror (cloudRegisterSyncProvider).
const CloudRegisterSync& registerCloud(const Ref& ref);
