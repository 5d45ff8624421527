#include "data/production/production_calibration_repository.h"

#include "base/io/file_bytes.h"
#include "base/json/json_text.h"
#include "base/platform/file_selector.h"
#include "data/production/production_calibrations_dao.h"
#include "store/engine/database_records.h"
#include "store/production/production_calibrations_table.h"

#include <QFileInfo>
#include <engine/outside_json.h>
#include <nlohmann/json.hpp>

ProductionCalibrationRepository::ProductionCalibrationRepository(AppDatabase& db)
    : dao_(db.member<ProductionCalibrationsDao>()) {}

std::vector<ProductionCalibrationRow> ProductionCalibrationRepository::getAllVersions() { return dao_.getAllVersions(); }

qint64 ProductionCalibrationRepository::applyNewVersion(const ProductionCalibration& calibration,
                                                        const std::optional<QString>& notes, const QString& source,
                                                        const QDateTime& createdAt) {
  return dao_.applyNewVersion(ProductionCalibrationsCompanion::insert(calibration.calibrationVersion,
                                                                      calibration.toJsonText(), source, createdAt,
                                                                      Value<QString>::fromOptional(notes)));
}

void ProductionCalibrationRepository::restoreVersion(qint64 id) { dao_.restoreVersion(id); }

QCoro::Task<bool> ProductionCalibrationRepository::exportActiveCalibrationToFile(AppDatabase* db,
                                                                                 engine::BinaryMessenger* messenger) {
  auto reading = db->run([](AppDatabase& d) { return d.member<ProductionCalibrationsDao>().getActiveCalibration(); });
  const std::optional<ProductionCalibrationRow> active = co_await std::move(reading);
  if (!active) co_return false;
  // The stored text may come from a restored backup: read it as any outside file.
  const std::string stored = active->calibrationJson.toStdString();
  const std::string text = jsonText(outside_json::parse(stored, {.maxBytes = kMaxCalibrationFileBytes}), 2);

  const FileDialogOptions options =
      jsonFileDialogOptions(QString::fromUtf8(production_file_texts::kExportCalibrationTitle),
                            QString::fromUtf8(production_file_texts::kCalibrationFilePrefix) + active->version +
                                QStringLiteral(".json"));
  auto saving = saveThroughDialog(options, text, messenger);
  const bool saved = co_await std::move(saving);
  co_return saved;
}

QCoro::Task<std::optional<nlohmann::ordered_json>> ProductionCalibrationRepository::pickCalibrationJsonFile(
    engine::BinaryMessenger* messenger) {
  const FileSelector selector(messenger ? messenger : Platform::messenger());
  auto choosing = selector.openFile(jsonFileDialogOptions());
  const std::optional<QString> path = co_await std::move(choosing);
  if (!path) co_return std::nullopt;
  // Refused before it is read: a file far larger than any calibration.
  if (QFileInfo(*path).size() > qint64(kMaxCalibrationFileBytes)) throw outside_json::tooLarge(kMaxCalibrationFileBytes);
  const QByteArray bytes = readFileBytes(*path);
  nlohmann::ordered_json json =
      outside_json::parse(outside_json::view(bytes), {.maxBytes = kMaxCalibrationFileBytes});
  if (!json.is_object()) co_return std::nullopt;
  co_return json;
}
