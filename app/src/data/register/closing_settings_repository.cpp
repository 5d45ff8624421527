#include "data/register/closing_settings_repository.h"

#include "store/engine/app_database.h"
#include "data/register/closing_settings_dao.h"

ClosingSettingsRepository::ClosingSettingsRepository(AppDatabase& db) : dao_(db.member<ClosingSettingsDao>()) {}

ClosingPreviewModel ClosingSettingsRepository::loadSettings() { return dao_.getSettings(); }

void ClosingSettingsRepository::saveSettings(const ClosingPreviewModel& settings) { dao_.saveSettings(settings); }
