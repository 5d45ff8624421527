#pragma once
// --user name[:key,key]: the gallery signs this user in before it renders,
// with the given permission keys (none for a plain seller), so pages that
// lock by rights can be looked at as each user sees them.

#include "base/state/provider.h"

#include <QString>

class Ref;

// The sign-in backend that knows only this user (any password).
ProviderOverride galleryUserBackend(const QString& spec);
// Signs the user in; false when it did not work.
bool signInGalleryUser(Ref ref, const QString& spec);
