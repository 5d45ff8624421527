/*
 * Gives the rest of the program typed access to the one application database. Every provider here
 * uses the same access<T> function, so the handles differ only in the repository type and share
 * the database that appDatabaseProvider supplies. No query runs in this code; that happens when a
 * caller passes a function to run().
 */
#include "state/settings/settings_access_providers.h"

#include "base/state/provider_container.h"
#include "data/settings/billing_settings_repository.h"
#include "data/register/closing_settings_repository.h"
#include "data/settings/general_settings_repository.h"
#include "data/access/permission_repository.h"
#include "data/access/role_permission_repository.h"
#include "data/access/role_repository.h"
#include "data/access/user_permission_repository.h"
#include "data/access/user_repository.h"
#include "state/shell/app_database_provider.h"
#include "store/engine/app_database.h"

namespace {
// T is not deduced from the argument, so each provider names it explicitly.
template <class T>
DataAccess<T> access(Ref& ref) {
  return DataAccess<T>(ref.read(appDatabaseProvider));
}
}  // namespace


// access<T> is named here, not called: it needs a Ref, which is not at hand in a global
// definition.
const Provider<DataAccess<UserRepository>> userRepositoryProvider("userRepositoryProvider", access<UserRepository>);
const Provider<DataAccess<RoleRepository>> roleRepositoryProvider("roleRepositoryProvider", access<RoleRepository>);
const Provider<DataAccess<PermissionRepository>> permissionRepositoryProvider("permissionRepositoryProvider",
                                                                              access<PermissionRepository>);
const Provider<DataAccess<RolePermissionRepository>> rolePermissionRepositoryProvider(
    "rolePermissionRepositoryProvider", access<RolePermissionRepository>);
const Provider<DataAccess<UserPermissionRepository>> userPermissionRepositoryProvider(
    "userPermissionRepositoryProvider", access<UserPermissionRepository>);
// GeneralSettingsNotifier loads and writes through this handle. A write made directly with it
// skips the notifier's queue and leaves the held record unchanged.
const Provider<DataAccess<GeneralSettingsRepository>> generalSettingsRepositoryProvider(
    "generalSettingsRepositoryProvider", access<GeneralSettingsRepository>);
const Provider<DataAccess<BillingSettingsRepository>> billingSettingsRepositoryProvider(
    "billingSettingsRepositoryProvider", access<BillingSettingsRepository>);
const Provider<DataAccess<ClosingSettingsRepository>> closingSettingsRepositoryProvider(
    "closingSettingsRepositoryProvider", access<ClosingSettingsRepository>);
