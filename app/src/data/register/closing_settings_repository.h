#pragma once
// The closing report design and register printer. Worker side: call only
// inside a unit of work.

#include "domain/register/closing_preview_model.h"

class AppDatabase;
class ClosingSettingsDao;

class ClosingSettingsRepository {
public:
  explicit ClosingSettingsRepository(AppDatabase& db);

  ClosingPreviewModel loadSettings();
  void saveSettings(const ClosingPreviewModel& settings);

private:
  ClosingSettingsDao& dao_;
};
