/*
 * Ties the load and the write queue of SettingsHolder to one repository. Construction starts the
 * load, and both setters queue a plan whose storing step comes from store(), so the held record
 * changes only after that step ends without an exception.
 */
#include "state/settings/billing_settings_provider.h"

#include "store/engine/app_database.h"
#include "base/state/provider_container.h"
#include "data/settings/billing_settings_repository.h"
#include "state/settings/settings_access_providers.h"

BillingSettingsNotifier::BillingSettingsNotifier(DataAccess<BillingSettingsRepository> repository)
    : repository_(repository) {
  startLoad(repository_.run([](BillingSettingsRepository& r) { return r.loadSettings(); }),
            QStringLiteral("BillingSettingsNotifier::load"));
}

QCoro::Task<void> BillingSettingsNotifier::saveSettings(BillingSettingsModel settings) {
  // Kept in a named local, as in the other setters: GCC 12 can destroy a temporary co_await
  // operand twice.
  QCoro::Task<void> done = storeInTurn(std::move(settings), store());
  co_await std::move(done);
}

QCoro::Task<void> BillingSettingsNotifier::change(std::function<void(BillingSettingsModel&)> apply) {
  QCoro::Task<void> done = applyInTurn(std::move(apply), store());
  co_await std::move(done);
}

// One write of the whole record in one unit.
BillingSettingsNotifier::Store BillingSettingsNotifier::store() const {
  DataAccess<BillingSettingsRepository> repository = repository_;
  return [repository](BillingSettingsModel m) -> QCoro::Task<void> {
    // The lambda is no coroutine: it returns the repository's task, so its captures need not
    // outlive the call.
    return repository.run([m](BillingSettingsRepository& r) { r.saveSettings(m); });
  };
}

const Provider<BillingSettingsNotifier> billingSettingsProvider("billingSettingsProvider", [](Ref& ref) {
  return std::make_unique<BillingSettingsNotifier>(ref.read(billingSettingsRepositoryProvider));
});
