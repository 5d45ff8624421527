#pragma once
// The full backup: 27 tables to one JSON document and back from a file.
// Worker side: call only inside a unit of work.
//
// The export reads every table inside one read transaction, so a backup taken
// during a sale never holds items without their invoice. The restore
// replaces the 27 tables in one transaction with references switched off,
// inserting the rows as the file is read; it checks the whole file (syntax,
// nesting, every value against its column, metadata "2.0" and a schema not
// newer than ours, the access-control tables, a single "admin") and the
// result (keys and constraints, references, an active user, one row per
// settings table) and rolls everything back, with references switched on
// again, when the file is damaged or would leave the database unusable. A
// fault of the file is told before a row the database refuses, as when the
// file was read whole first. Every refusal is a BackupFileError in the user's
// words.

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

class AppDatabase;

// A backup file the restore refuses; what() is the Spanish text for the user.
class BackupFileError : public std::runtime_error {
public:
  explicit BackupFileError(const QString& detail);
};

namespace backup_messages {
inline const char* const kInvalidPrefix = "El archivo de respaldo no es válido: ";
}  // namespace backup_messages

class BackupRepository {
public:
  explicit BackupRepository(AppDatabase& db);

  // The backup document: "metadata" (stamped with `generatedAtMicros`, since
  // the epoch) then "data" with the 27 tables.
  nlohmann::ordered_json buildBackupJson(std::int64_t generatedAtMicros);
  // Receives the file text in pieces, in order.
  using TextSink = std::function<void(std::string_view)>;
  // The file text of the same document (backupText of buildBackupJson, byte
  // for byte), handed to `sink` as each table's rows are read.
  void writeBackup(std::int64_t generatedAtMicros, const TextSink& sink);
  // Reads the file here, on the worker, replacing the 27 tables by its rows
  // as they are read; on any failure the database keeps what it held and references are
  // on again. Runs its own transaction: call it from `run`.
  void restoreFromFile(const QString& filePath);

  // The file text: two-space indentation, non-ASCII as is, no final line break.
  static std::string backupText(const nlohmann::ordered_json& document);
  // "2026-03-05T14:07:09.512348", or ".512" when the microseconds are zero.
  static QString generatedAtText(std::int64_t microsSinceEpoch);

private:
  AppDatabase& db_;
};
