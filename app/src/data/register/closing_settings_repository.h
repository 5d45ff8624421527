#pragma once
// The closing report design and register printer: the single row of
// closing_settings_table. Worker side: call only inside a unit of work.

#include "domain/register/closing_preview_model.h"

class AppDatabase;

class ClosingSettingsRepository {
public:
  explicit ClosingSettingsRepository(AppDatabase& db) : db_(db) {}

  // The row; an empty table gets the default record saved first (business
  // name empty, not the table default). TooManyRowsError with several rows.
  ClosingPreviewModel loadSettings();
  // Writes all twenty columns into the row, or inserts it.
  void saveSettings(const ClosingPreviewModel& settings);

private:
  AppDatabase& db_;
};
