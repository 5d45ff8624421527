// The application's sales port reads the session and the settings holders.

#include "base/state/provider_container.h"
#include "data/schema/creation_sequence.h"
#include "state/shell/app_database_provider.h"
#include "state/access/auth_provider.h"
#include "state/settings/general_settings_provider.h"
#include "state/sale/sales_port.h"
#include "support/async_test.h"
#include "store/engine/app_database.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

namespace {

using testing_support::runTask;

// Accepts any password and answers with user 7 under the typed name, so the sign-in goes through
// authProvider without needing a stored account.
class SignInBackend : public AuthBackend {
public:
  QCoro::Task<AuthResult> login(QString username, QString) override {
    UserModel user;
    user.id = 7;
    user.username = username;
    co_return AuthResult::ok(user);
  }
  QCoro::Task<std::vector<UserModel>> getAllUsers() override { co_return std::vector<UserModel>{}; }
  QCoro::Task<QStringList> getEffectivePermissions(qint64) override { co_return QStringList{}; }
};

TEST(AppSalesPortTest, ReadsTheSessionAndTheGeneralSettings) {
  QTemporaryDir dir;
  const QString path = dir.path();
  // Just the database and the sign-in backend are replaced; the sales port is the application's
  // own, which is what the test exercises.
  ProviderContainer container(
      {appDatabaseProvider.overrideWith([path](Ref&) {
         return std::make_unique<AppDatabase>(path, schemaMigrationStrategy(QStringLiteral("482913")));
       }),
       authBackendProvider.overrideWith([](Ref&) { return std::make_unique<SignInBackend>(); })});
  SalesPort& port = container.read(salesPortProvider);
  // The port returns an optional, so this checks that nobody is signed in before the login.
  EXPECT_FALSE(port.signedInUser());
  runTask(container.read(authProvider).login(QStringLiteral("cajera"), QStringLiteral("x")));
  ASSERT_TRUE(port.signedInUser());
  EXPECT_EQ(port.signedInUser()->id, 7);
  EXPECT_EQ(port.signedInUser()->username, QStringLiteral("cajera"));
  EXPECT_FALSE(port.temporaryAdminSessionOpen());

  auto& settings = container.read(generalSettingsProvider);
  // The settings record arrives asynchronously and is null until then; the updates below wait for
  // it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings.record() != nullptr; }, 5000));
  runTask(settings.updateEnableInventory(true));
  // One value is written through the settings holder and this one through the port. Reading both
  // back from the port shows that they end up in the same settings.
  runTask(port.storeCloudBusinessId(QStringLiteral("panaderia-abc234")));
  const auto read = port.generalSettings();
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->enableInventory);
  EXPECT_EQ(read->cloudBusinessId, QStringLiteral("panaderia-abc234"));
  EXPECT_EQ(read->currencyCode, QStringLiteral("CRC"));

  // Billing settings and design are read once; a new installation prints on demand only.
  ASSERT_TRUE(QTest::qWaitFor([&] { return port.billingAutoPrint().has_value() && port.printDesignLoaded(); }, 5000));
  // Comparing the optional with false fails on an empty value as well as on true, so a setting
  // that has not loaded cannot pass as off.
  EXPECT_EQ(port.billingAutoPrint(), false);
  // Waits for the database to answer once more before the container, and then the folder beneath
  // it, go out of scope.
  runTask(container.read(appDatabaseProvider).run([](AppDatabase&) { return 0; }));
}

}  // namespace
