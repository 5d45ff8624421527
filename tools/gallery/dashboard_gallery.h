#pragma once
// `gallery --route /inicio --seed demo --dashboard <state>[:panel|:opening]`:
// the dashboard signed in as "admin" with the register closed (state 2),
// another cashier's shift open (state 4) or open for selling (state 5), and
// optionally the detail panel of the newest sale or the opening amount dialog.

#include "base/state/provider_container.h"

#include <QString>
#include <vector>

// The gallery's session, which takes "admin" without a password. Empty for an unknown state.
std::vector<ProviderOverride> dashboardGalleryOverrides(const QString& spec);
// Before the page is built: the register's state and the sign-in. False for an unknown state.
bool prepareDashboard(Ref ref, const QString& spec);
// After the page settled: the panel or the dialog.
void showDashboardOverlay(Ref ref, const QString& spec);
