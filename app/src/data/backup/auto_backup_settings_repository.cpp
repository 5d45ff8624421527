/*
 * Keeps the automatic-backup settings in one fixed row, created on first use. Reads and updates
 * both ensure that row first, so neither depends on earlier setup.
 */
#include "data/backup/auto_backup_settings_repository.h"

#include "store/engine/database_records.h"
#include "store/backup/auto_backup_settings_table.h"

namespace {
Where rowOne() { return Where::eq(AutoBackupSettingsTable::id(), qint64(1)); }
}  // namespace

void AutoBackupSettingsRepository::ensureInitialized() {
  if (db_.selectFrom<AutoBackupSettingsTableData>().where(rowOne()).getSingleOrNull()) return;
  AutoBackupSettingsTableCompanion c;
  c.id = qint64(1);
  db_.insert(c);
}

AutoBackupSettingsTableData AutoBackupSettingsRepository::getSettings() {
  ensureInitialized();
  // getSingle can demand a row because the line above has ensured it.
  return db_.selectFrom<AutoBackupSettingsTableData>().where(rowOne()).getSingle();
}

void AutoBackupSettingsRepository::updateSettings(std::optional<QDateTime> lastRunAt,
                                                  const AutoBackupSettingsUpdate& v) {
  ensureInitialized();
  AutoBackupSettingsTableCompanion c;
  // Tests whether a value was given, not whether it is true: false writes 0, unset writes nothing.
  if (v.enabled) c.enabled = qint64(*v.enabled ? 1 : 0);
  if (v.folderPath) c.folderPath = *v.folderPath;
  if (v.onClosure) c.onClosure = qint64(*v.onClosure ? 1 : 0);
  if (v.onExit) c.onExit = qint64(*v.onExit ? 1 : 0);
  // An unset time keeps the stored one; it cannot be cleared here.
  if (lastRunAt) c.lastRunAt = *lastRunAt;
  db_.update(c, rowOne());
}
