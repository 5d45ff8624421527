#pragma once
// Data access of general_settings_table. Every read and write addresses row 1.
// Worker side: call only inside a unit of work.

#include <QtGlobal>

class AppDatabase;
class GeneralSettingsModel;
struct GeneralSettingsTableCompanion;

class GeneralSettingsDao {
public:
  explicit GeneralSettingsDao(AppDatabase& db) : db_(db) {}

  // Inserts row 1 with every column given explicitly when it is missing;
  // otherwise does nothing. Failures reach the caller.
  void ensureInitialized();
  // Row 1; NoRowError when it is missing.
  GeneralSettingsModel getSettings();
  // Writes all 29 columns of the record into the row with its id.
  void updateSettings(const GeneralSettingsModel& settings);
  // Writes is_closing_in_process alone, reading nothing first.
  void setClosingProcessStatus(bool inProcess);
  // Writes only the present columns of `changes` into row 1 (the one-field setters).
  int updateColumns(const GeneralSettingsTableCompanion& changes);

private:
  AppDatabase& db_;
};
