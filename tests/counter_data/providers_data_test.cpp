// The shared DAO and repository handles over the database of appDatabaseProvider.

#include "base/state/provider_container.h"
#include "data/customers/customer_dao.h"
#include "data/sale/payment_method_repository.h"
#include "data/schema/creation_sequence.h"
#include "store/sale/customers_table.h"
#include "data/customers/customer_repository.h"
#include "state/shell/app_database_provider.h"
#include "state/shell/data_access_providers.h"
#include "support/async_test.h"
#include "store/engine/app_database.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using testing_support::runTask;

namespace {

TEST(DataAccessProvidersTest, HandlesRunOnTheSharedDatabaseAndCustomerOneIsRestored) {
  // Declared before the container, so the folder outlives the container and the database opened in
  // it.
  QTemporaryDir dir;
  const QString path = dir.path();
  ProviderContainer container({appDatabaseProvider.overrideWith([path](Ref&) {
    return std::make_unique<AppDatabase>(path, schemaMigrationStrategy(QStringLiteral("482913")));
  })});
  AppDatabase& db = container.read(appDatabaseProvider);
  runTask(db.run([](AppDatabase& d) {
    // With the checks on, a row that refers to customer 1 could make the delete fail.
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = OFF"));
    d.customUpdate(QStringLiteral("DELETE FROM customers WHERE id = 1"), {}, {QStringLiteral("customers")},
                   WriteKind::Delete);
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = ON"));
  }));

  // This read has to come after the delete: the provider queues its restore when it is first read,
  // and a restore that ran earlier would find the customer still there.
  const auto& customers = container.read(customerRepositoryProvider);
  // Compares addresses: the handle must use the very same database object, not a second one opened
  // on the same path.
  EXPECT_EQ(&customers.database(), &db);
  // Units run in arrival order, so the restore started by the provider has run by now.
  const auto one = runTask(customers.run([](CustomerRepository& r) {
    // A missing customer gives an empty optional, so the check below fails with a readable
    // message.
    for (const Customer& c : r.getAllClients())
      if (c.id == 1) return std::optional<QString>(c.name);
    return std::optional<QString>();
  }));
  EXPECT_EQ(one, QStringLiteral("Consumidor final"));

  runTask(db.run([](AppDatabase& d) {
    d.member<PaymentMethodRepository>().seedDefaultMethods();
    return 0;
  }));
  const auto methods =
      runTask(container.read(paymentMethodRepositoryProvider).transaction([](PaymentMethodRepository& r) {
        // The rows were seeded through the database and are read here through the repository
        // handle, so finding both shows the two share their data.
        return r.getAllMethods();
      }));
  ASSERT_EQ(methods.size(), 2u);
  EXPECT_EQ(methods[0].name, QStringLiteral("Efectivo"));
}

}  // namespace
