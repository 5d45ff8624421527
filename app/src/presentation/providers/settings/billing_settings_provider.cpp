/*
 * Loads the billing settings when the notifier is created and sends both kinds of change through
 * writeInTurn. Each change is described by a step holding the next record and the function that
 * stores it. `saveSettings` supplies a full record, while `change` derives one from the record
 * held.
 */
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
  DataAccess<BillingSettingsRepository> repository = repository_;
  // The held record is ignored, because the given one replaces it entirely. The lambdas capture a
  // copy of the repository access instead of `this`, so the step itself does not depend on the
  // notifier.
  QCoro::Task<void> done = writeInTurn([settings, repository](const BillingSettingsModel*) -> std::optional<WriteStep> {
    return WriteStep{settings, [repository, settings] {
                       return repository.run([settings](BillingSettingsRepository& r) { r.saveSettings(settings); });
                     }};
  });
  co_await std::move(done);
}

QCoro::Task<void> BillingSettingsNotifier::change(std::function<void(BillingSettingsModel&)> apply) {
  DataAccess<BillingSettingsRepository> repository = repository_;
  QCoro::Task<void> done = writeInTurn([apply, repository](const BillingSettingsModel* held) -> std::optional<WriteStep> {
    // Without a held record there is nothing to edit, so no step is made and `apply` is not
    // called.
    if (!held) return std::nullopt;
    // The edit works on a copy, so the held record is untouched by `apply`.
    BillingSettingsModel next = *held;
    apply(next);
    return WriteStep{next, [repository, next] {
                       return repository.run([next](BillingSettingsRepository& r) { r.saveSettings(next); });
                     }};
  });
  co_await std::move(done);
}

const Provider<BillingSettingsNotifier> billingSettingsProvider("billingSettingsProvider", [](Ref& ref) {
  return std::make_unique<BillingSettingsNotifier>(ref.read(billingSettingsRepositoryProvider));
});
