#include "presentation/providers/settings/closing_settings_provider.h"

#include "infrastructure/database/app_database.h"
#include "core/state/provider_container.h"
#include "infrastructure/domain/repositories/closing_settings_repository.h"
#include "presentation/providers/settings_access_providers.h"

ClosingSettingsNotifier::ClosingSettingsNotifier(DataAccess<ClosingSettingsRepository> repository)
    : repository_(repository) {
  startLoad(repository_.run([](ClosingSettingsRepository& r) { return r.loadSettings(); }),
            QStringLiteral("ClosingSettingsNotifier::load"));
}

QCoro::Task<void> ClosingSettingsNotifier::save(ClosingPreviewModel settings) {
  // One store at a time, the latest change winning (see SettingsHolder::storeLatest).
  DataAccess<ClosingSettingsRepository> repository = repository_;
  QCoro::Task<void> done = storeLatest(std::move(settings), [repository](ClosingPreviewModel d) -> QCoro::Task<void> {
    return repository.run([d](ClosingSettingsRepository& r) { r.saveSettings(d); });
  });
  co_await std::move(done);
}

const Provider<ClosingSettingsNotifier> closingSettingsProvider("closingSettingsProvider", [](Ref& ref) {
  return std::make_unique<ClosingSettingsNotifier>(ref.read(closingSettingsRepositoryProvider));
});
