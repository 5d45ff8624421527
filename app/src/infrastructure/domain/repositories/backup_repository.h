#pragma once
// The full backup: 27 tables to one JSON file and back.
//
// The export reads every table inside one read transaction, so a backup taken
// during a sale never holds items without their invoice. The restore reads
// and checks the whole file first (syntax, nesting, every value against its
// column, metadata "2.0" and a schema not newer than ours, the access-control
// tables, a single "admin"), then replaces the 27 tables in one transaction
// with references switched off, checks the result (references, an active
// user, one row per settings table) and rolls everything back, with
// references switched on again, when the file would leave the database
// unusable. Every refusal is a BackupFileError in the user's words.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

class AppDatabase;
namespace engine {
class BinaryMessenger;
}

// A backup file the restore refuses; what() is the Spanish text for the user.
class BackupFileError : public std::runtime_error {
 public:
  explicit BackupFileError(const QString& detail);
};

namespace backup_messages {
inline const char* const kInvalidPrefix = "El archivo de respaldo no es válido: ";
inline const char* const kExportFailed = "❌ Error crítico al exportar base de datos: ";
inline const char* const kRestoreFailed = "❌ Error restaurando: ";
inline const char* const kSaveDialogTitle = "Guardar Copia de Seguridad";
}  // namespace backup_messages

class BackupRepository {
 public:
  // Microseconds since the epoch (the export's time stamp and file names).
  using Clock = std::function<std::int64_t()>;
  // Receives the console lines ("❌ …"); the default writes to standard error.
  using ConsoleSink = std::function<void(const QString& line)>;

  explicit BackupRepository(AppDatabase& db, engine::BinaryMessenger* messenger = nullptr, Clock clock = {});

  // Builds the file, asks for a place in the save dialog ("backup_" + date + ".json"
  // proposed) and writes it there. False when the dialog was closed.
  QCoro::Task<bool> exportDatabase();
  // Writes "<folder>/auto_backup_<yyyyMMdd_HHmm>.json" (the folder must exist); returns the path.
  QCoro::Task<QString> exportToFolder(QString folderPath);
  // The chosen ".json" file, or none when the dialog was closed.
  QCoro::Task<std::optional<QString>> pickBackupFile();
  // Replaces the 27 tables by the file's rows; on any failure the database
  // keeps what it held and references are on again.
  QCoro::Task<void> restoreFromImport(QString filePath);

  // The backup document: "metadata" then "data" with the 27 tables.
  QCoro::Task<nlohmann::ordered_json> buildBackupJson();
  // The current local time as "yyyyMMdd_HHmm".
  QString getDate() const;

  // The file text: two-space indentation, non-ASCII as is, no final line break.
  static std::string backupText(const nlohmann::ordered_json& document);
  // "2026-03-05T14:07:09.512348", or ".512" when the microseconds are zero.
  static QString generatedAtText(std::int64_t microsSinceEpoch);

  static void setConsoleSink(ConsoleSink sink);

 private:
  AppDatabase* db_;
  engine::BinaryMessenger* messenger_;
  Clock clock_;
};
