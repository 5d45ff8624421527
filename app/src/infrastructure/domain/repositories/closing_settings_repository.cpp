/*
 * Reads and writes the closing report settings by plain forwarding: the constructor picks the DAO
 * from the database and both calls use it directly.
 */
#include "infrastructure/domain/repositories/closing_settings_repository.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/closing_settings_dao.h"

ClosingSettingsRepository::ClosingSettingsRepository(AppDatabase& db) : dao_(db.member<ClosingSettingsDao>()) {}

ClosingPreviewModel ClosingSettingsRepository::loadSettings() { return dao_.getSettings(); }

void ClosingSettingsRepository::saveSettings(const ClosingPreviewModel& settings) { dao_.saveSettings(settings); }
