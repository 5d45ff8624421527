#pragma once
// Data access of general_settings_table. Every read and write addresses row 1.
// Worker side: call only inside a unit of work.

class AppDatabase;

class GeneralSettingsDao {
 public:
  explicit GeneralSettingsDao(AppDatabase& db) : db_(db) {}

  // Inserts row 1 with every column given explicitly when it is missing;
  // otherwise does nothing. Failures reach the caller.
  void ensureInitialized();

 private:
  AppDatabase& db_;
};
