#include "infrastructure/domain/repositories/closing_settings_repository.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/closing_settings_dao.h"

QCoro::Task<ClosingPreviewModel> ClosingSettingsRepository::loadSettings() {
  auto pending1 = db_->run([](AppDatabase& d) { return d.member<ClosingSettingsDao>().getSettings(); });
  ClosingPreviewModel m = co_await std::move(pending1);
  co_return m;
}

QCoro::Task<void> ClosingSettingsRepository::saveSettings(ClosingPreviewModel settings) {
  auto pending2 = db_->run([settings](AppDatabase& d) { d.member<ClosingSettingsDao>().saveSettings(settings); });
  co_await std::move(pending2);
}
