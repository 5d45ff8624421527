#pragma once
// Shared DAOs and repositories of the settings records and of access control,
// each built once over the database of appDatabaseProvider. A DAO provider
// gives a DataAccess<T> handle: the DAO itself lives on the database's worker
// and is reached inside a unit of work:
//
//   const auto users = co_await ref.read(userDaoProvider).run([](UserDao& d) { return d.getAllUsersAsModel(); });
//
// BackupRepository and UserRoleRepository are built on the spot by their callers.

#include "core/state/provider.h"
#include "presentation/providers/data_access_providers.h"

class BillingPreviewDao;
class BillingSettingsDao;
class ClosingSettingsDao;
class GeneralSettingsDao;
class PermissionDao;
class RoleDao;
class RolePermissionDao;
class UserDao;
class UserPermissionDao;

extern const Provider<DataAccess<UserDao>> userDaoProvider;
extern const Provider<DataAccess<RoleDao>> roleDaoProvider;
extern const Provider<DataAccess<PermissionDao>> permissionDaoProvider;
extern const Provider<DataAccess<RolePermissionDao>> rolePermissionDaoProvider;
extern const Provider<DataAccess<UserPermissionDao>> userPermissionDaoProvider;
extern const Provider<DataAccess<GeneralSettingsDao>> generalSettingsDaoProvider;
extern const Provider<DataAccess<BillingSettingsDao>> billingSettingsDaoProvider;
extern const Provider<DataAccess<BillingPreviewDao>> billingPreviewDaoProvider;
extern const Provider<DataAccess<ClosingSettingsDao>> closingSettingsDaoProvider;

class BillingPreviewRepository;
class BillingSettingsRepository;
class ClosingSettingsRepository;
class GeneralSettingsRepository;
class PermissionRepository;
class RolePermissionRepository;
class RoleRepository;
class UserPermissionRepository;
class UserRepository;

extern const Provider<UserRepository> userRepositoryProvider;
extern const Provider<RoleRepository> roleRepositoryProvider;
extern const Provider<PermissionRepository> permissionRepositoryProvider;
extern const Provider<RolePermissionRepository> rolePermissionRepositoryProvider;
extern const Provider<UserPermissionRepository> userPermissionRepositoryProvider;
extern const Provider<GeneralSettingsRepository> generalSettingsRepositoryProvider;
extern const Provider<BillingSettingsRepository> billingSettingsRepositoryProvider;
extern const Provider<BillingPreviewRepository> billingPreviewRepositoryProvider;
extern const Provider<ClosingSettingsRepository> closingSettingsRepositoryProvider;
