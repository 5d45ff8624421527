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
  // Built first: no temporaries in a co_await statement (GCC 12 can destroy them twice).
  QCoro::Task<void> write = repository_.run([settings](ClosingSettingsRepository& r) { r.saveSettings(settings); });
  QCoro::Task<void> done = writeThenPublish(std::move(write), [settings] { return settings; });
  co_await std::move(done);
}

const Provider<ClosingSettingsNotifier> closingSettingsProvider("closingSettingsProvider", [](Ref& ref) {
  return std::make_unique<ClosingSettingsNotifier>(ref.read(closingSettingsRepositoryProvider));
});
