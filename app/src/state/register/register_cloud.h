#pragma once
// When the register mirrors to the cloud: the general settings loaded, sync
// on and a business identifier of at least 3 characters (not trimmed).

#include "base/state/provider_container.h"

#include <QString>
#include <optional>

// The business identifier to mirror under, or none.
std::optional<QString> registerCloudBusinessId(const Ref& ref);
