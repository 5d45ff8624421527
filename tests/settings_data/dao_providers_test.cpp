// The shared settings and access-control repositories: each provider hands
// out a handle over the database of appDatabaseProvider whose units reach a
// working repository; the DAOs under them answer inside a unit.

#include "settings_data_fixture.h"

#include "base/state/provider_container.h"
#include "domain/printing/billing_preview_model.h"
#include "domain/settings/billing_settings_model.h"
#include "domain/register/closing_preview_model.h"
#include "domain/settings/general_settings_model.h"
#include "domain/access/user_model.h"
#include "data/settings/billing_settings_repository.h"
#include "data/register/closing_settings_repository.h"
#include "data/settings/general_settings_dao.h"
#include "data/access/permission_dao.h"
#include "data/access/role_dao.h"
#include "data/access/role_permission_dao.h"
#include "data/access/user_dao.h"
#include "data/access/user_permission_dao.h"
#include "store/access/permissions_table.h"
#include "store/access/role_permissions_table.h"
#include "store/access/roles_table.h"
#include "store/access/users_table.h"
#include "data/settings/general_settings_repository.h"
#include "data/access/permission_repository.h"
#include "data/access/role_permission_repository.h"
#include "data/access/role_repository.h"
#include "data/access/user_permission_repository.h"
#include "data/access/user_repository.h"
#include "state/shell/app_database_provider.h"
#include "state/settings/settings_access_providers.h"
#include "store/engine/app_database.h"

using settings_data::kAdminPassword;
using testing_support::runTask;

namespace {

// A unit over the DAO itself: the DAOs are reached inside units, not through providers.
template <class Dao, class F>
auto onDao(AppDatabase* db, F unit) {
  // The unit is captured by copy because the task holds it beyond this expression. The inner
  // lambda returns by value, so what reaches the test is a copy made inside the unit and not a
  // reference into the DAO. runTask then waits for the result, which lets each call below be used
  // as a plain expression.
  return runTask(db->run([unit](AppDatabase& d) { return unit(d.member<Dao>()); }));
}

// Runs the same queries twice, first on the objects held by the database and then through the
// provider handles. Matching expected values in both halves show that the two routes reach the
// same seeded data.
TEST(SettingsAccessProviders, EachRunsItsDaoOrRepositoryOnTheSharedDatabase) {
  testing_support::TempDir tmp;
  const QString dir = tmp.filePath(QStringLiteral("docs"));
  // The factory keeps its own copy of dir because it runs when the provider is built, not here.
  // tmp is declared before the container, so it is destroyed after it and the directory outlasts
  // the container that uses it.
  ProviderContainer container({appDatabaseProvider.overrideWith([dir](Ref&) {
    return std::make_unique<AppDatabase>(dir, AppDatabaseMigrations::migrationStrategy(kAdminPassword));
  })});
  AppDatabase* db = &container.read(appDatabaseProvider);
  // Checks two identities before running the unit: the handle must point at the very database read
  // above, and a second read must give the same handle address. EXPECT_EQ does not stop the test,
  // so the unit still runs after a mismatch and the provider name in the message tells which one
  // failed.
  auto on = [&](const auto& provider, auto unit) {
    const auto& handle = container.read(provider);
    EXPECT_EQ(&handle.database(), db) << provider.name().toStdString();
    EXPECT_EQ(&container.read(provider), &handle) << "built once: " << provider.name().toStdString();
    return runTask(handle.run(std::move(unit)));
  };

  // The result is dereferenced unchecked, so the seeded admin user must exist. Its id feeds the
  // user lookups in both halves.
  const qint64 adminId = onDao<UserDao>(db, [](UserDao& d) { return d.getUserByUsername("admin")->id; });
  EXPECT_EQ(onDao<RoleDao>(db, [](RoleDao& d) { return d.getAllRoles().size(); }), 3u);
  EXPECT_EQ(onDao<PermissionDao>(db, [](PermissionDao& d) { return d.getAllPermissions().size(); }), 35u);
  // Both returns must deduce one type, hence qint64(0) and not a plain 0. That zero is what the
  // permission lookups receive if no role bears the name.
  const qint64 adminRole = onDao<RoleDao>(db, [](RoleDao& d) {
    for (const RoleData& r : d.getAllRoles())
      if (r.name == QStringLiteral("Administrador")) return r.id;
    return qint64(0);
  });
  // Equals the full permission count above, so the administrator role holds the whole seeded set.
  // Seeding one more permission means changing every 35 in this test.
  EXPECT_EQ(onDao<RolePermissionDao>(
                db, [adminRole](RolePermissionDao& d) { return d.getPermissionsByRole(adminRole).size(); }),
            35u);
  EXPECT_EQ(onDao<UserPermissionDao>(
                db, [adminId](UserPermissionDao& d) { return d.getEffectivePermissionKeys(adminId).size(); }),
            35);
  EXPECT_EQ(onDao<GeneralSettingsDao>(db, [](GeneralSettingsDao& d) { return d.getSettings().currencyCode; }),
            QStringLiteral("CRC"));
  // onDao accepts repositories too, since it only asks the database for a member of the given
  // type.
  EXPECT_EQ(onDao<BillingSettingsRepository>(db,
                                             [](BillingSettingsRepository& d) { return d.loadSettings().paperSize; }),
            QStringLiteral("80mm"));
  // Settings and preview are loaded by separate methods but must agree on the paper size.
  EXPECT_EQ(onDao<BillingSettingsRepository>(db,
                                             [](BillingSettingsRepository& d) { return d.loadPreview().paperSize; }),
            QStringLiteral("80mm"));
  EXPECT_EQ(onDao<ClosingSettingsRepository>(db,
                                             [](ClosingSettingsRepository& d) { return d.loadSettings().paperSize; }),
            QStringLiteral("80mm"));

  // From here the units go through on, so each query also checks its provider's handle.
  EXPECT_EQ(on(userRepositoryProvider, [adminId](UserRepository& r) { return r.getUserById(adminId)->username; }),
            QStringLiteral("admin"));
  EXPECT_EQ(on(roleRepositoryProvider, [](RoleRepository& r) { return r.getAllRoles().size(); }), 3u);
  EXPECT_EQ(on(permissionRepositoryProvider, [](PermissionRepository& r) { return r.getAllPermissions().size(); }),
            35u);
  EXPECT_EQ(on(rolePermissionRepositoryProvider,
               [adminRole](RolePermissionRepository& r) { return r.getPermissionsByRole(adminRole).size(); }),
            35u);
  EXPECT_EQ(on(userPermissionRepositoryProvider,
               [adminId](UserPermissionRepository& r) { return r.getEffectivePermissions(adminId).size(); }),
            35);
  EXPECT_EQ(on(generalSettingsRepositoryProvider,
               [](GeneralSettingsRepository& r) { return r.getSettings().currencyCode; }),
            QStringLiteral("CRC"));
  EXPECT_EQ(on(billingSettingsRepositoryProvider,
               [](BillingSettingsRepository& r) { return r.loadSettings().paperSize; }),
            QStringLiteral("80mm"));
  EXPECT_EQ(on(billingSettingsRepositoryProvider,
               [](BillingSettingsRepository& r) { return r.loadPreview().paperSize; }),
            QStringLiteral("80mm"));
  EXPECT_EQ(on(closingSettingsRepositoryProvider,
               [](ClosingSettingsRepository& r) { return r.loadSettings().paperSize; }),
            QStringLiteral("80mm"));
}

}  // namespace
