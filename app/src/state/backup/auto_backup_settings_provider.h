#pragma once
// The automatic-backup settings as the backup page's card shows them: the
// row read once when the holder is created, and `update`, which writes the
// values given and reads the row again (so a run of the service since then
// shows its time). A failed update keeps the record on screen, is logged and
// reaches the caller as SettingsSaveError.
//
//   co_await ref.read(autoBackupSettingsProvider).update({.enabled = true});

#include "data/backup/auto_backup_settings_repository.h"
#include "store/backup/auto_backup_settings_table.h"
#include "base/state/provider.h"
#include "state/settings/settings_holder.h"

class AppDatabase;

class AutoBackupSettingsNotifier : public SettingsHolder<AutoBackupSettingsTableData> {
public:
  explicit AutoBackupSettingsNotifier(AppDatabase& db);
  // Values not given stay as stored; the time of the last run is never touched.
  QCoro::Task<void> update(AutoBackupSettingsUpdate values);

private:
  AppDatabase* db_;
};

extern const Provider<AutoBackupSettingsNotifier> autoBackupSettingsProvider;

// "yyyy-MM-dd HH:mm:ss.zzz" of the last run.
QString autoBackupLastRunText(const QDateTime& at);
