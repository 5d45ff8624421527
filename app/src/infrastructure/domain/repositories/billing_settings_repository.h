#pragma once
// UI-side access to the billing settings; each call is one unit of work.

#include "domain/models/billing_settings_model.h"

#include <QCoro/QCoroTask>

class AppDatabase;

class BillingSettingsRepository {
 public:
  explicit BillingSettingsRepository(AppDatabase& db) : db_(&db) {}

  QCoro::Task<BillingSettingsModel> loadSettings();
  QCoro::Task<void> saveSettings(BillingSettingsModel settings);

 private:
  AppDatabase* db_;
};
