/*
 * Loads and saves the billing settings as one whole model through a DAO looked up once, in the
 * constructor; errors from the DAO reach the caller.
 */
#include "infrastructure/domain/repositories/billing_settings_repository.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/billing_settings_dao.h"

BillingSettingsRepository::BillingSettingsRepository(AppDatabase& db) : dao_(db.member<BillingSettingsDao>()) {}

BillingSettingsModel BillingSettingsRepository::loadSettings() { return dao_.getSettingsModel(); }

void BillingSettingsRepository::saveSettings(const BillingSettingsModel& settings) { dao_.saveSettingsModel(settings); }
