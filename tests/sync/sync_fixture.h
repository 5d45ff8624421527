#pragma once
// A sales fixture (real checkout and void on a temp database) with the fake
// cloud: identity signed up, the business claimed, cloud sync on for
// "negocio1", a register open with "Efectivo" and "Tarjeta de crédito";
// preferences in memory and a closing notice that answers and is recorded.

#include <nlohmann/json.hpp>

#include "cloud/cloud_test_support.h"
#include "services/cloud/cloud_sync_service.h"
#include "services/cloud/sync_manager.h"
#include "state/cloud/cloud_sync_providers.h"
#include "state/shell/app_database_provider.h"
#include "state/sale/cart_provider.h"
#include "state/sale/invoice_provider.h"
#include "state/sale/payment_method_provider.h"
#include "services/cloud/cloud_sync_queues.h"
#include "services/settings/safe_shared_preferences.h"
#include "sales/sales_fixture.h"
#include "support/fake_cloud/scoped_shared_client.h"
#include "support/test_engine.h"

namespace sync_test {

using nlohmann::ordered_json;
using testing_support::runTask;

constexpr const char* kBusiness = "negocio1";

class SyncTest : public SalesTest, public cloud_test::CloudFixture {
protected:
  // The container's cloud clients are the fixture's, pointed at the fake cloud.
  SyncTest()
      : SalesTest({cloudClientsProvider.overrideWith([this](Ref&) { return clients(); })}),
        functions_(server, functions) {
    server.function("notifyClosureClosed", [this](const ordered_json& data, const fake_cloud::HttpRequest&) {
      notices.push_back(data);
      return fake_cloud::HttpResponse::callableResult({{"ok", true}});
    });
    signedUp();
    // Claimed already, so the next commit a test breaks is the sale's.
    runTask(ref().read(cloudSessionProvider).claimBusiness(QString::fromLatin1(kBusiness), *session.uid()));
    cash_ = addMethod(QStringLiteral("Efectivo"));
    card_ = addMethod(QStringLiteral("Tarjeta de crédito"));
    closure_ = openRegister();
    addProduct(1, QStringLiteral("Pan"), 1000.0, 50);
    // The checkout names payments from the loaded methods.
    ref().read(paymentMethodProvider);
    waitFor([this] { return ref().read(paymentMethodProvider).state().methods.size() == 2; });
    port().settings->cloudSyncEnabled = true;
    port().settings->cloudBusinessId = QString::fromLatin1(kBusiness);
    run([](AppDatabase& d) {
      return d.customUpdate(QStringLiteral(
                                "UPDATE general_settings_table SET cloud_sync_enabled = 1, cloud_business_id = ?"),
                            {QString::fromLatin1(kBusiness)}, {QStringLiteral("general_settings_table")});
    });
  }

  // The cloud fixture opened the log last: it is the one written to.
  QString logText() const { return cloud_test::CloudFixture::logText(); }

  QString closingDoc() const { return QStringLiteral("negocios/negocio1/ventas_por_cierre/cierre_%1").arg(closure_); }
  QString saleDoc(qint64 id) const { return closingDoc() + QStringLiteral("/historial_ventas/%1").arg(id); }
  ordered_json closingField(const char* field) const { return store->field(closingDoc(), QString::fromUtf8(field)); }
  bool synced(qint64 id) { return count("invoices", QStringLiteral("id = %1 AND is_synced = 1").arg(id)) == 1; }

  // One sale of `quantity` breads paid with one method; answers its invoice id.
  qint64 sell(int quantity, qint64 method, const QString& methodName) {
    ref().read(cartProvider).addProductMultiple(bread(), quantity);
    const double total = 1000.0 * quantity;
    checkout(confirmed({entry(method, methodName, total, total)}));
    return count("invoices");
  }
  domain::Product bread() {
    domain::Product p;
    p.id = 1;
    p.name = QStringLiteral("Pan");
    p.price = 1000.0;
    p.stock = 50;
    return p;
  }
  // A preference text as stored; none when absent.
  std::optional<QString> pref(const QString& key) {
    const SharedPreferencesInstance prefs = runTask(SafeSharedPreferences::getInstance());
    const QVariant value = prefs.values.value(key);
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
  }
  void setPref(const QString& key, const QString& text) {
    runTask(runTask(SafeSharedPreferences::getInstance()).store.setString(key, text));
  }
  // A queue decoded; {} when absent.
  ordered_json queue(const QString& key) {
    const std::optional<QString> text = pref(key);
    return text ? ordered_json::parse(text->toStdString()) : ordered_json::object();
  }
  // The container's mirrors: the ones the checkout, the void and the register use.
  const CloudSyncService& sales() { return ref().read(cloudSyncServiceProvider); }
  const CloudRegisterSync& registerSync() { return ref().read(cloudRegisterSyncProvider); }
  const CloudSendTracker& sends() { return ref().read(cloudSendTrackerProvider); }
  std::unique_ptr<SyncManager> newManager() { return makeSyncManager(ref(), db()); }
  void pass() { runTask(newManager()->processPendingSales()); }

  testing_support::TestEngine platform;
  fake_cloud::ScopedSharedClient functions_;
  std::vector<ordered_json> notices;
  qint64 cash_ = 0;
  qint64 card_ = 0;
  qint64 closure_ = 0;
};

}  // namespace sync_test
