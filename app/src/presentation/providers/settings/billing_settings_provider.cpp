#include "presentation/providers/settings/billing_settings_provider.h"

#include "infrastructure/database/app_database.h"
#include "core/state/provider_container.h"
#include "infrastructure/domain/repositories/billing_settings_repository.h"
#include "presentation/providers/settings_access_providers.h"

BillingSettingsNotifier::BillingSettingsNotifier(DataAccess<BillingSettingsRepository> repository)
    : repository_(repository) {
  startLoad(repository_.run([](BillingSettingsRepository& r) { return r.loadSettings(); }),
            QStringLiteral("BillingSettingsNotifier::load"));
}

QCoro::Task<void> BillingSettingsNotifier::saveSettings(BillingSettingsModel settings) {
  // Built first: no temporaries in a co_await statement (GCC 12 can destroy them twice).
  QCoro::Task<void> write = repository_.run([settings](BillingSettingsRepository& r) { r.saveSettings(settings); });
  QCoro::Task<void> done = writeThenPublish(std::move(write), [settings] { return settings; });
  co_await std::move(done);
}

const Provider<BillingSettingsNotifier> billingSettingsProvider("billingSettingsProvider", [](Ref& ref) {
  return std::make_unique<BillingSettingsNotifier>(ref.read(billingSettingsRepositoryProvider));
});
