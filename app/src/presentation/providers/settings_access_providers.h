#pragma once
// Shared repositories of the settings records and of access control, each
// built once over the database of appDatabaseProvider. The DAOs behind them
// are worker-side objects reached inside units of work (`db.member<UserDao>()`),
// so no provider hands them out. BackupRepository and UserRoleRepository are
// built on the spot by their callers.

#include "core/state/provider.h"

class AuthRepository;
class BillingPreviewRepository;
class BillingSettingsRepository;
class ClosingSettingsRepository;
class GeneralSettingsRepository;
class PermissionRepository;
class RolePermissionRepository;
class RoleRepository;
class UserPermissionRepository;
class UserRepository;

extern const Provider<AuthRepository> authRepositoryProvider;
extern const Provider<UserRepository> userRepositoryProvider;
extern const Provider<RoleRepository> roleRepositoryProvider;
extern const Provider<PermissionRepository> permissionRepositoryProvider;
extern const Provider<RolePermissionRepository> rolePermissionRepositoryProvider;
extern const Provider<UserPermissionRepository> userPermissionRepositoryProvider;
extern const Provider<GeneralSettingsRepository> generalSettingsRepositoryProvider;
extern const Provider<BillingSettingsRepository> billingSettingsRepositoryProvider;
extern const Provider<BillingPreviewRepository> billingPreviewRepositoryProvider;
extern const Provider<ClosingSettingsRepository> closingSettingsRepositoryProvider;
