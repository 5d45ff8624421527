/*
 * Defines the providers through which the rest of the program reaches the user, role, permission
 * and settings data, once as DAOs and once as repositories. All of them are made by the same
 * template function, which reads the application database and wraps it in a DataAccess for the
 * wanted type. The settings notifiers read their repository providers from here when they are
 * created. No provider here depends on another one here; the database is their only shared source.
 */
#include "presentation/providers/settings_access_providers.h"

#include "core/state/provider_container.h"
#include "infrastructure/database/daos/billing_preview_dao.h"
#include "infrastructure/database/daos/billing_settings_dao.h"
#include "infrastructure/database/daos/closing_settings_dao.h"
#include "infrastructure/database/daos/general_settings_dao.h"
#include "infrastructure/database/daos/permission_dao.h"
#include "infrastructure/database/daos/role_dao.h"
#include "infrastructure/database/daos/role_permission_dao.h"
#include "infrastructure/database/daos/user_dao.h"
#include "infrastructure/database/daos/user_permission_dao.h"
#include "infrastructure/domain/repositories/billing_preview_repository.h"
#include "infrastructure/domain/repositories/billing_settings_repository.h"
#include "infrastructure/domain/repositories/closing_settings_repository.h"
#include "infrastructure/domain/repositories/general_settings_repository.h"
#include "infrastructure/domain/repositories/permission_repository.h"
#include "infrastructure/domain/repositories/role_permission_repository.h"
#include "infrastructure/domain/repositories/role_repository.h"
#include "infrastructure/domain/repositories/user_permission_repository.h"
#include "infrastructure/domain/repositories/user_repository.h"
#include "presentation/providers/app_database_provider.h"
#include "infrastructure/database/app_database.h"

namespace {
// Written as a template so that each instance, such as access<UserDao>, can be handed to a
// provider directly as its creation function. The unnamed namespace keeps the short name private
// to this source file.
template <class T>
DataAccess<T> access(Ref& ref) {
  // The database provider is named only inside the body, so it is looked up when the function runs
  // and not while the global providers are being constructed. The order in which source files
  // initialize their globals therefore does not matter here.
  return DataAccess<T>(ref.read(appDatabaseProvider));
}
}  // namespace

// A const at namespace scope is private to its source file unless an extern declaration came
// first. Each provider therefore needs one in the included header, or other files could not link
// to it.
const Provider<DataAccess<UserDao>> userDaoProvider("userDaoProvider", access<UserDao>);
const Provider<DataAccess<RoleDao>> roleDaoProvider("roleDaoProvider", access<RoleDao>);
const Provider<DataAccess<PermissionDao>> permissionDaoProvider("permissionDaoProvider", access<PermissionDao>);
const Provider<DataAccess<RolePermissionDao>> rolePermissionDaoProvider("rolePermissionDaoProvider",
                                                                        access<RolePermissionDao>);
const Provider<DataAccess<UserPermissionDao>> userPermissionDaoProvider("userPermissionDaoProvider",
                                                                        access<UserPermissionDao>);
// The type is written twice, in the provider and in access<>, and both must name the same class.
// The text repeats the variable's name and should be changed along with it.
const Provider<DataAccess<GeneralSettingsDao>> generalSettingsDaoProvider("generalSettingsDaoProvider",
                                                                          access<GeneralSettingsDao>);
const Provider<DataAccess<BillingSettingsDao>> billingSettingsDaoProvider("billingSettingsDaoProvider",
                                                                          access<BillingSettingsDao>);
const Provider<DataAccess<BillingPreviewDao>> billingPreviewDaoProvider("billingPreviewDaoProvider",
                                                                        access<BillingPreviewDao>);
const Provider<DataAccess<ClosingSettingsDao>> closingSettingsDaoProvider("closingSettingsDaoProvider",
                                                                          access<ClosingSettingsDao>);

// The repositories are built straight on the database and not on the DAO providers above.
// Replacing a DAO provider, for instance in a test, does not change what the matching repository
// provider gives out.
const Provider<DataAccess<UserRepository>> userRepositoryProvider("userRepositoryProvider", access<UserRepository>);
const Provider<DataAccess<RoleRepository>> roleRepositoryProvider("roleRepositoryProvider", access<RoleRepository>);
const Provider<DataAccess<PermissionRepository>> permissionRepositoryProvider("permissionRepositoryProvider",
                                                                              access<PermissionRepository>);
const Provider<DataAccess<RolePermissionRepository>> rolePermissionRepositoryProvider(
    "rolePermissionRepositoryProvider", access<RolePermissionRepository>);
const Provider<DataAccess<UserPermissionRepository>> userPermissionRepositoryProvider(
    "userPermissionRepositoryProvider", access<UserPermissionRepository>);
// The general settings notifier takes its access from here once, at creation, and uses it for the
// first load and for all later writes.
const Provider<DataAccess<GeneralSettingsRepository>> generalSettingsRepositoryProvider(
    "generalSettingsRepositoryProvider", access<GeneralSettingsRepository>);
const Provider<DataAccess<BillingSettingsRepository>> billingSettingsRepositoryProvider(
    "billingSettingsRepositoryProvider", access<BillingSettingsRepository>);
const Provider<DataAccess<BillingPreviewRepository>> billingPreviewRepositoryProvider(
    "billingPreviewRepositoryProvider", access<BillingPreviewRepository>);
const Provider<DataAccess<ClosingSettingsRepository>> closingSettingsRepositoryProvider(
    "closingSettingsRepositoryProvider", access<ClosingSettingsRepository>);
