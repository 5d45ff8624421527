#pragma once
// The full backup as the user starts it: the export into a file chosen in the
// save dialog or into a folder, the pick of a file to restore, and the
// restore. The database work runs in units of BackupRepository; a failed
// export from the dialog or a failed restore also prints a console line ("❌ …").
//
//   BackupService backup(ref.read(appDatabaseProvider));
//   if (const auto path = co_await backup.pickBackupFile()) co_await backup.restoreFromImport(*path);

#include <QCoro/QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>

class AppDatabase;
namespace engine {
class BinaryMessenger;
}

namespace backup_messages {
inline const char* const kExportFailed = "❌ Error crítico al exportar base de datos: ";
inline const char* const kRestoreFailed = "❌ Error restaurando: ";
inline const char* const kSaveDialogTitle = "Guardar Copia de Seguridad";
}  // namespace backup_messages

class BackupService {
public:
  // Microseconds since the epoch (the export's time stamp and file names).
  using Clock = std::function<std::int64_t()>;

  explicit BackupService(AppDatabase& db, engine::BinaryMessenger* messenger = nullptr, Clock clock = {});

  // Asks for a place in the save dialog ("backup_" + date + ".json" proposed)
  // and writes the file there. False when the dialog was closed.
  QCoro::Task<bool> exportDatabase();
  // Writes "<folder>/auto_backup_<yyyyMMdd_HHmm>.json" (the folder must exist); returns the path.
  QCoro::Task<QString> exportToFolder(QString folderPath);
  // The chosen ".json" file, or none when the dialog was closed.
  QCoro::Task<std::optional<QString>> pickBackupFile();
  // Replaces the 27 tables by the file's rows (read on the database worker);
  // on any failure the database keeps what it held and references are on again.
  QCoro::Task<void> restoreFromImport(QString filePath);

  // The backup document, stamped with the clock's time.
  QCoro::Task<nlohmann::ordered_json> buildBackupJson();
  // The current local time as "yyyyMMdd_HHmm".
  QString getDate() const;

private:
  // Streams the backup into `path` on the database worker (replaced only
  // once the whole file is on disk).
  QCoro::Task<void> writeBackupFile(QString path);

  AppDatabase* db_;
  engine::BinaryMessenger* messenger_;
  Clock clock_;
};
