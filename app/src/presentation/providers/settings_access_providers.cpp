#include "presentation/providers/settings_access_providers.h"

#include "core/state/provider_container.h"
#include "infrastructure/domain/repositories/auth_repository.h"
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

namespace {
template <class R>
std::unique_ptr<R> over(Ref& ref) {
  return std::make_unique<R>(ref.read(appDatabaseProvider));
}
}  // namespace

const Provider<AuthRepository> authRepositoryProvider("authRepositoryProvider", &over<AuthRepository>);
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
