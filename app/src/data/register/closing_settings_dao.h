#pragma once
// The single row of closing_settings_table. Worker side: call only inside a unit of work.

class AppDatabase;
class ClosingPreviewModel;

class ClosingSettingsDao {
public:
  explicit ClosingSettingsDao(AppDatabase& db) : db_(db) {}

  // The row; an empty table gets the default record saved first (business
  // name empty, not the table default). TooManyRowsError with several rows.
  ClosingPreviewModel getSettings();
  // Writes all twenty columns into the row, or inserts it.
  void saveSettings(const ClosingPreviewModel& settings);

private:
  AppDatabase& db_;
};
