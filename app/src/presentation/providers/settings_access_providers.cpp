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
template <class R>
std::unique_ptr<R> over(Ref& ref) {
  return std::make_unique<R>(ref.read(appDatabaseProvider));
}
template <class T>
DataAccess<T> dao(Ref& ref) {
  return DataAccess<T>(ref.read(appDatabaseProvider));
}
}  // namespace

const Provider<DataAccess<UserDao>> userDaoProvider("userDaoProvider", dao<UserDao>);
const Provider<DataAccess<RoleDao>> roleDaoProvider("roleDaoProvider", dao<RoleDao>);
const Provider<DataAccess<PermissionDao>> permissionDaoProvider("permissionDaoProvider", dao<PermissionDao>);
const Provider<DataAccess<RolePermissionDao>> rolePermissionDaoProvider("rolePermissionDaoProvider",
                                                                        dao<RolePermissionDao>);
const Provider<DataAccess<UserPermissionDao>> userPermissionDaoProvider("userPermissionDaoProvider",
                                                                        dao<UserPermissionDao>);
const Provider<DataAccess<GeneralSettingsDao>> generalSettingsDaoProvider("generalSettingsDaoProvider",
                                                                          dao<GeneralSettingsDao>);
const Provider<DataAccess<BillingSettingsDao>> billingSettingsDaoProvider("billingSettingsDaoProvider",
                                                                          dao<BillingSettingsDao>);
const Provider<DataAccess<BillingPreviewDao>> billingPreviewDaoProvider("billingPreviewDaoProvider",
                                                                        dao<BillingPreviewDao>);
const Provider<DataAccess<ClosingSettingsDao>> closingSettingsDaoProvider("closingSettingsDaoProvider",
                                                                          dao<ClosingSettingsDao>);

const Provider<UserRepository> userRepositoryProvider("userRepositoryProvider", &over<UserRepository>);
const Provider<RoleRepository> roleRepositoryProvider("roleRepositoryProvider", &over<RoleRepository>);
const Provider<PermissionRepository> permissionRepositoryProvider("permissionRepositoryProvider",
                                                                  &over<PermissionRepository>);
const Provider<RolePermissionRepository> rolePermissionRepositoryProvider("rolePermissionRepositoryProvider",
                                                                          &over<RolePermissionRepository>);
const Provider<UserPermissionRepository> userPermissionRepositoryProvider("userPermissionRepositoryProvider",
                                                                          &over<UserPermissionRepository>);
const Provider<GeneralSettingsRepository> generalSettingsRepositoryProvider("generalSettingsRepositoryProvider",
                                                                            &over<GeneralSettingsRepository>);
const Provider<BillingSettingsRepository> billingSettingsRepositoryProvider("billingSettingsRepositoryProvider",
                                                                            &over<BillingSettingsRepository>);
const Provider<BillingPreviewRepository> billingPreviewRepositoryProvider("billingPreviewRepositoryProvider",
                                                                          &over<BillingPreviewRepository>);
const Provider<ClosingSettingsRepository> closingSettingsRepositoryProvider("closingSettingsRepositoryProvider",
                                                                            &over<ClosingSettingsRepository>);
