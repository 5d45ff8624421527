#pragma once
// Shared repositories of the settings records and of access control,
// each a DataAccess<T> handle over the database of appDatabaseProvider: the
// object itself lives on the database's worker and is reached inside a unit
// of work:
//
//   const auto users = co_await ref.read(userRepositoryProvider).run([](UserRepository& r) { return r.getAllUsers(); });
//   co_await ref.read(rolePermissionRepositoryProvider).run(
//       [roleId, ids](RolePermissionRepository& r) { r.assignPermissions(roleId, ids); });
//
// BackupRepository and UserRoleRepository have no provider: their callers
// build them inside their own units.

#include "base/state/provider.h"
#include "state/shell/data_access_providers.h"

class BillingSettingsRepository;
class ClosingSettingsRepository;
class GeneralSettingsRepository;
class PermissionRepository;
class RolePermissionRepository;
class RoleRepository;
class UserPermissionRepository;
class UserRepository;

extern const Provider<DataAccess<UserRepository>> userRepositoryProvider;
extern const Provider<DataAccess<RoleRepository>> roleRepositoryProvider;
extern const Provider<DataAccess<PermissionRepository>> permissionRepositoryProvider;
extern const Provider<DataAccess<RolePermissionRepository>> rolePermissionRepositoryProvider;
extern const Provider<DataAccess<UserPermissionRepository>> userPermissionRepositoryProvider;
extern const Provider<DataAccess<GeneralSettingsRepository>> generalSettingsRepositoryProvider;
extern const Provider<DataAccess<BillingSettingsRepository>> billingSettingsRepositoryProvider;
extern const Provider<DataAccess<ClosingSettingsRepository>> closingSettingsRepositoryProvider;
