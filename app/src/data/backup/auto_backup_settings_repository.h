#pragma once
// The automatic-backup settings: the row with id 1 of auto_backup_settings_table.
// Worker side: call only inside a unit of work.

#include <QDateTime>
#include <QString>
#include <optional>

class AppDatabase;
struct AutoBackupSettingsTableData;

// The values an update writes; an unset value leaves its column unchanged.
struct AutoBackupSettingsUpdate {
  std::optional<bool> enabled{};
  std::optional<QString> folderPath{};
  std::optional<bool> onClosure{};
  std::optional<bool> onExit{};
};

class AutoBackupSettingsRepository {
public:
  explicit AutoBackupSettingsRepository(AppDatabase& db) : db_(db) {}

  // Inserts row 1 with every other column at its default when it is missing.
  void ensureInitialized();
  AutoBackupSettingsTableData getSettings();
  // Writes only the given values (and the time of the last run when given);
  // `groups` is never written.
  void updateSettings(std::optional<QDateTime> lastRunAt, const AutoBackupSettingsUpdate& values = {});

private:
  AppDatabase& db_;
};
