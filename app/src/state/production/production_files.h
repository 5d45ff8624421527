#pragma once
// The production files through the native dialogs (UI thread): the active
// calibration and the production history written where the save dialog says,
// and a calibration read from the file the open dialog gives. The texts are
// made in a unit of work by the repositories; the dialogs are here.
//
//   const bool written = co_await ref.read(productionFilesProvider).exportActiveCalibrationToFile();
//   const std::optional<nlohmann::ordered_json> picked = co_await ref.read(productionFilesProvider).pickCalibrationJsonFile();

#include "base/state/provider.h"

#include <QCoro/QCoroTask>
#include <QDate>

#include <nlohmann/json_fwd.hpp>

#include <optional>

class AppDatabase;
namespace engine {
class BinaryMessenger;
}

namespace production_file_texts {
inline const char* const kExportCalibrationTitle = "Exportar calibración";
inline const char* const kCalibrationFilePrefix = "tallora_calibration_v";
inline const char* const kExportHistoryTitle = "Exportar historial de producción";
inline const char* const kHistoryFilePrefix = "tallora_production_history_";
}  // namespace production_file_texts

class ProductionFiles {
public:
  // A null messenger stands for Platform::messenger().
  explicit ProductionFiles(AppDatabase& db, engine::BinaryMessenger* messenger = nullptr)
      : db_(&db), messenger_(messenger) {}

  // The active version's JSON, indented by two spaces, into the file chosen in
  // the save dialog ("tallora_calibration_v<version>.json" proposed). False
  // without an active version (no dialog) or when the dialog was cancelled.
  QCoro::Task<bool> exportActiveCalibrationToFile() const;
  // The ".json" file chosen in the open dialog, decoded; none when cancelled
  // or when its top level is not an object. Unreadable files throw; malformed,
  // too deep or too large ones throw outside_json::Error (a Spanish reason).
  QCoro::Task<std::optional<nlohmann::ordered_json>> pickCalibrationJsonFile() const;
  // Writes the history file where the save dialog says
  // ("tallora_production_history_<today as yyyy-MM-dd>.json" proposed). False
  // when the dialog was cancelled.
  QCoro::Task<bool> exportHistoryToFile(QDate today) const;

private:
  AppDatabase* db_;
  engine::BinaryMessenger* messenger_;
};

extern const Provider<ProductionFiles> productionFilesProvider;
