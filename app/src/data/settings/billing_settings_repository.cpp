#include "data/settings/billing_settings_repository.h"

#include "store/engine/app_database.h"
#include "data/settings/billing_settings_dao.h"

BillingSettingsRepository::BillingSettingsRepository(AppDatabase& db) : dao_(db.member<BillingSettingsDao>()) {}

BillingSettingsModel BillingSettingsRepository::loadSettings() { return dao_.getSettingsModel(); }

void BillingSettingsRepository::saveSettings(const BillingSettingsModel& settings) { dao_.saveSettingsModel(settings); }
