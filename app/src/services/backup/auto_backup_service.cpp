/*
 * Runs the automatic backup when the settings row allows it and clears what an interrupted one
 * left behind. The three entry points read the row afresh through readSettings, and dueness turns
 * it and the trigger into one answer, so isDue and runIfDue apply the same rules. A due run
 * exports the file, then stores the time of the run, then logs; a failure on the way is caught and
 * handed back as an outcome.
 */
#include "services/backup/auto_backup_service.h"

#include "base/async/detach.h"
#include "base/time/time_source.h"
#include "store/engine/app_database.h"
#include "data/backup/auto_backup_settings_repository.h"
#include "store/backup/auto_backup_settings_table.h"
#include "services/backup/backup_service.h"
#include "services/backup/leftover_temp_files.h"
#include "services/log/local_log_service.h"

namespace {

enum class Due { yes, off, noFolder };

// The switches are checked before the folder, so a missing folder is reported only when this
// backup is wanted: with enabled 1, onExit 1 and a folder of spaces the exit trigger gives
// noFolder, while onClosure 0 gives off for the closure trigger.
Due dueness(const AutoBackupSettingsTableData& row, AutoBackupTrigger trigger) {
  if (row.enabled != 1) return Due::off;
  const qint64 moment = trigger == AutoBackupTrigger::onClosure ? row.onClosure : row.onExit;
  if (moment != 1) return Due::off;
  if (!row.folderPath || row.folderPath->trimmed().isEmpty()) return Due::noFolder;
  return Due::yes;
}

QCoro::Task<AutoBackupSettingsTableData> readSettings(AppDatabase* db) {
  // Built first: no temporaries in a co_await statement (GCC 12 can destroy them twice).
  auto reading = db->run([](AppDatabase& d) {
    AutoBackupSettingsRepository dao(d);
    return dao.getSettings();
  });
  AutoBackupSettingsTableData row = co_await std::move(reading);
  co_return row;
}

}  // namespace

const QString AutoBackupService::kNoFolder =
    QStringLiteral("⚠️ [AutoBackup] Activado pero sin carpeta configurada — se omite.");
const QString AutoBackupService::kCreated = QStringLiteral("✅ [AutoBackup] Respaldo automático creado: ");
const QString AutoBackupService::kFailedPrefix =
    QStringLiteral("❌ [AutoBackup] Falló el respaldo automático (disparador: ");

QString autoBackupTriggerName(AutoBackupTrigger trigger) {
  return trigger == AutoBackupTrigger::onClosure ? QStringLiteral("onClosure") : QStringLiteral("onExit");
}

QCoro::Task<bool> AutoBackupService::isDue(AppDatabase* db, AutoBackupTrigger trigger) {
  QCoro::Task<AutoBackupSettingsTableData> reading = readSettings(db);
  const AutoBackupSettingsTableData row = co_await std::move(reading);
  co_return dueness(row, trigger) == Due::yes;
}

QCoro::Task<BackupOutcome> AutoBackupService::runIfDue(AppDatabase* db, AutoBackupTrigger trigger) {
  try {
    QCoro::Task<AutoBackupSettingsTableData> reading = readSettings(db);
    const AutoBackupSettingsTableData row = co_await std::move(reading);
    switch (dueness(row, trigger)) {
      case Due::off:
        co_return BackupOutcome::skipped();
      case Due::noFolder:
        LocalLogService::log(kNoFolder);
        co_return BackupOutcome::skipped(kNoFolder);
      case Due::yes:
        break;
    }
    // The file's time stamp and the stored time come from the same clock.
    BackupService backups(*db, nullptr, [] { return TimeSource::current().nowMsSinceEpoch() * 1000; });
    // `backups` lives in this coroutine's frame, so it outlasts the awaited export.
    QCoro::Task<QString> exporting = backups.exportToFolder(*row.folderPath);
    const QString path = co_await std::move(exporting);
    // Taken after the export has succeeded, so a failed export leaves the stored time as it was.
    const QDateTime ranAt = TimeSource::current().localNow();
    auto storing = db->run([ranAt](AppDatabase& d) {
      AutoBackupSettingsRepository dao(d);
      dao.updateSettings(ranAt);
    });
    // A failure to store the time also ends in the catch, so a done outcome means the file and the
    // time were both written.
    co_await std::move(storing);
    LocalLogService::log(kCreated + path);
    co_return BackupOutcome::done(path);
  } catch (...) {
    const QString error = currentExceptionText();
    LocalLogService::log(kFailedPrefix + autoBackupTriggerName(trigger) + QStringLiteral(")"), error);
    co_return BackupOutcome::failed(error);
  }
}

QCoro::Task<void> AutoBackupService::removeLeftovers(AppDatabase* db) {
  QString folder;
  try {
    QCoro::Task<AutoBackupSettingsTableData> reading = readSettings(db);
    const AutoBackupSettingsTableData row = co_await std::move(reading);
    // Trimmed so that a folder of spaces counts as none, as in dueness.
    if (row.folderPath) folder = row.folderPath->trimmed();
  } catch (...) {
    co_return;
  }
  if (folder.isEmpty()) co_return;
  QCoro::Task<std::vector<LeftoverTempFile>> removing = removeLeftoverTempFilesIn({folder}, kBackupFileNames);
  co_await std::move(removing);
}
