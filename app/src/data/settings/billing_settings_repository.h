#pragma once
// The billing settings. Worker side: call only inside a unit of work.

#include "domain/settings/billing_settings_model.h"

class AppDatabase;
class BillingSettingsDao;

class BillingSettingsRepository {
public:
  explicit BillingSettingsRepository(AppDatabase& db);

  BillingSettingsModel loadSettings();
  void saveSettings(const BillingSettingsModel& settings);

private:
  BillingSettingsDao& dao_;
};
