#pragma once
// The stored calibration versions and the calibration file. The version
// operations are worker side (call them inside a unit of work); the file
// operations run on the UI thread, open the native dialogs and start their own
// units.
//
//   const qint64 id = co_await ref.read(productionCalibrationRepositoryProvider).transaction(
//       [c, now](ProductionCalibrationRepository& r) { return r.applyNewVersion(c, std::nullopt, "imported", now); });
//   const bool written = co_await ProductionCalibrationRepository::exportActiveCalibrationToFile(&db);

#include "domain/production/production_calibration.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

class AppDatabase;
class ProductionCalibrationsDao;
struct ProductionCalibrationRow;
namespace engine {
class BinaryMessenger;
}

namespace production_file_texts {
inline const char* const kExportCalibrationTitle = "Exportar calibración";
inline const char* const kCalibrationFilePrefix = "tallora_calibration_v";
}  // namespace production_file_texts

class ProductionCalibrationRepository {
 public:
  explicit ProductionCalibrationRepository(AppDatabase& db);

  // Every version, newest first.
  std::vector<ProductionCalibrationRow> getAllVersions();
  // Stores `calibration` as the only active version: its calibrationVersion,
  // its compact JSON text, `source` ("manual_edit", "imported",
  // "review_adjust"), the notes (NULL when none) and `createdAt` (the moment
  // of saving). The new row id.
  qint64 applyNewVersion(const ProductionCalibration& calibration, const std::optional<QString>& notes,
                         const QString& source, const QDateTime& createdAt);
  // Makes that row the only active one; an unknown id fails and changes nothing.
  void restoreVersion(qint64 id);

  // ---- UI thread ----------------------------------------------------------
  // The active version's JSON, indented by two spaces, into the file chosen in
  // the save dialog ("tallora_calibration_v<version>.json" proposed). False
  // without an active version (no dialog) or when the dialog was cancelled.
  // A null messenger stands for Platform::messenger().
  static QCoro::Task<bool> exportActiveCalibrationToFile(AppDatabase* db, engine::BinaryMessenger* messenger = nullptr);
  // A calibration of a large catalogue is a few MB.
  static constexpr std::size_t kMaxCalibrationFileBytes = 32u * 1024u * 1024u;
  // The ".json" file chosen in the open dialog, decoded; none when cancelled
  // or when its top level is not an object. Unreadable files throw; malformed,
  // too deep or too large ones throw outside_json::Error (a Spanish reason).
  static QCoro::Task<std::optional<nlohmann::ordered_json>> pickCalibrationJsonFile(
      engine::BinaryMessenger* messenger = nullptr);

 private:
  ProductionCalibrationsDao& dao_;
};
