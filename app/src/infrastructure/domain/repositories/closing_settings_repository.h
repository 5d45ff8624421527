#pragma once
// UI-side access to the closing report design and register printer; each call is one unit of work.

#include "domain/models/closing_preview_model.h"

#include <QCoro/QCoroTask>

class AppDatabase;

class ClosingSettingsRepository {
 public:
  explicit ClosingSettingsRepository(AppDatabase& db) : db_(&db) {}

  QCoro::Task<ClosingPreviewModel> loadSettings();
  QCoro::Task<void> saveSettings(ClosingPreviewModel settings);

 private:
  AppDatabase* db_;
};
