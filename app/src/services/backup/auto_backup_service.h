#pragma once
// The automatic backup: a full backup written without asking into the folder
// the user chose, after a register close or on the sidebar's exit command.
//
//   if (co_await AutoBackupService::isDue(db, AutoBackupTrigger::onExit))
//     co_await showAutoBackupProgressDialog(ref, [db] { return AutoBackupService::runIfDue(db, AutoBackupTrigger::onExit); });
//
// Each call reads the settings row itself (the settings card's holder is not
// involved), so the two calls agree unless the row changed in between.

#include "base/backup/backup_outcome.h"

#include <QCoro/QCoroTask>
#include <QString>

class AppDatabase;

enum class AutoBackupTrigger { onClosure, onExit };

// "onClosure" or "onExit", as written in the failure line.
QString autoBackupTriggerName(AutoBackupTrigger trigger);

class AutoBackupService {
public:
  // Log texts.
  static const QString kNoFolder;      // "⚠️ [AutoBackup] Activado pero sin carpeta configurada — se omite."
  static const QString kCreated;       // "✅ [AutoBackup] Respaldo automático creado: " + path
  static const QString kFailedPrefix;  // "❌ [AutoBackup] Falló el respaldo automático (disparador: " + name + ")"

  // Whether runIfDue with the same trigger would write a backup now. A failure
  // to read the settings is passed on.
  static QCoro::Task<bool> isDue(AppDatabase* db, AutoBackupTrigger trigger);
  // Writes the backup when due and stores the time of the run. Never throws:
  // a failure is logged and reported as the outcome.
  static QCoro::Task<BackupOutcome> runIfDue(AppDatabase* db, AutoBackupTrigger trigger);
  // At start: what a backup killed midway left in the chosen folder goes (and
  // is logged); only backups', the folder may hold other files. Never throws;
  // without a folder, or when the settings cannot be read, it does nothing.
  static QCoro::Task<void> removeLeftovers(AppDatabase* db);
};
