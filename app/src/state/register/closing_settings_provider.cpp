/*
 * Loads the closing settings when the notifier is built and sends both kinds of write through the
 * base holder's queue. A save hands over a whole record, a change hands over an edit to the held
 * one, and both end in the same store function.
 */
#include "state/register/closing_settings_provider.h"

#include "store/engine/app_database.h"
#include "base/state/provider_container.h"
#include "data/register/closing_settings_repository.h"
#include "state/settings/settings_access_providers.h"

ClosingSettingsNotifier::ClosingSettingsNotifier(DataAccess<ClosingSettingsRepository> repository)
    : repository_(repository) {
  startLoad(repository_.run([](ClosingSettingsRepository& r) { return r.loadSettings(); }),
            QStringLiteral("ClosingSettingsNotifier::load"));
}

QCoro::Task<void> ClosingSettingsNotifier::save(ClosingPreviewModel settings) {
  QCoro::Task<void> done = storeInTurn(std::move(settings), store());
  co_await std::move(done);
}

QCoro::Task<void> ClosingSettingsNotifier::change(std::function<void(ClosingPreviewModel&)> apply) {
  QCoro::Task<void> done = applyInTurn(std::move(apply), store());
  co_await std::move(done);
}

// One write of the whole record in one unit.
ClosingSettingsNotifier::Store ClosingSettingsNotifier::store() const {
  // The store function captures this copy and not the notifier, so a write in progress does not
  // reach back into it for the repository.
  DataAccess<ClosingSettingsRepository> repository = repository_;
  return [repository](ClosingPreviewModel m) -> QCoro::Task<void> {
    return repository.run([m](ClosingSettingsRepository& r) { r.saveSettings(m); });
  };
}

const Provider<ClosingSettingsNotifier> closingSettingsProvider("closingSettingsProvider", [](Ref& ref) {
  return std::make_unique<ClosingSettingsNotifier>(ref.read(closingSettingsRepositoryProvider));
});
