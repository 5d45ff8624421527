#include "infrastructure/domain/repositories/billing_settings_repository.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/billing_settings_dao.h"

QCoro::Task<BillingSettingsModel> BillingSettingsRepository::loadSettings() {
  auto pending1 = db_->run([](AppDatabase& d) { return d.member<BillingSettingsDao>().getSettingsModel(); });
  BillingSettingsModel m = co_await std::move(pending1);
  co_return m;
}

QCoro::Task<void> BillingSettingsRepository::saveSettings(BillingSettingsModel settings) {
  auto pending2 = db_->run([settings](AppDatabase& d) { d.member<BillingSettingsDao>().saveSettingsModel(settings); });
  co_await std::move(pending2);
}
