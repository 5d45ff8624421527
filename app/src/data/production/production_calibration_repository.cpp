/*
 * Keeps calibrations as versioned JSON rows and moves their text to and from files. Importing
 * takes separate steps: readCalibrationJsonFile only decodes the file, and nothing is stored until
 * the caller passes a finished calibration to applyNewVersion. Exporting takes the active row and
 * lays its text out again for reading.
 */
#include "data/production/production_calibration_repository.h"

#include "base/io/file_bytes.h"
#include "base/json/json_text.h"
#include "data/production/production_calibrations_dao.h"
#include "store/engine/database_records.h"
#include "store/production/production_calibrations_table.h"

#include <QFileInfo>
#include <engine/outside_json.h>
#include <nlohmann/json.hpp>

std::shared_ptr<Watch<std::optional<ProductionCalibrationRow>>> ProductionCalibrationRepository::watchActiveCalibration(
    AppDatabase& db) {
  return ProductionCalibrationsDao::watchActiveCalibration(db);
}

ProductionCalibrationRepository::ProductionCalibrationRepository(AppDatabase& db)
    : dao_(db.member<ProductionCalibrationsDao>()) {}

std::vector<ProductionCalibrationRow> ProductionCalibrationRepository::getAllVersions() {
  return dao_.getAllVersions();
}

qint64 ProductionCalibrationRepository::applyNewVersion(const ProductionCalibration& calibration,
                                                        const std::optional<QString>& notes, const QString& source,
                                                        const QDateTime& createdAt) {
  return dao_.applyNewVersion(ProductionCalibrationsCompanion::insert(calibration.calibrationVersion,
                                                                      calibration.toJsonText(), source, createdAt,
                                                                      Value<QString>::fromOptional(notes)));
}

void ProductionCalibrationRepository::restoreVersion(qint64 id) { dao_.restoreVersion(id); }

std::optional<ProductionCalibrationFile> ProductionCalibrationRepository::activeCalibrationFile() {
  const std::optional<ProductionCalibrationRow> active = dao_.getActiveCalibration();
  if (!active) return std::nullopt;
  // The stored text may come from a restored backup: read it as any outside file.
  const std::string stored = active->calibrationJson.toStdString();
  // Parsing and writing again is what turns the compact stored text into the indented one. The
  // size limit applies to the stored text, before the indentation makes it longer.
  return ProductionCalibrationFile{active->version,
                                   jsonText(outside_json::parse(stored, {.maxBytes = kMaxCalibrationFileBytes}), 2)};
}

std::optional<nlohmann::ordered_json> ProductionCalibrationRepository::readCalibrationJsonFile(const QString& path) {
  // Refused before it is read: a file far larger than any calibration.
  if (QFileInfo(path).size() > qint64(kMaxCalibrationFileBytes)) throw outside_json::tooLarge(kMaxCalibrationFileBytes);
  const QByteArray bytes = readFileBytes(path);
  // The limit is given again because the file may have grown since its size was taken. The parser
  // works on a view of the bytes, which must stay alive until it returns; ordered_json keeps the
  // keys in file order.
  nlohmann::ordered_json json = outside_json::parse(outside_json::view(bytes), {.maxBytes = kMaxCalibrationFileBytes});
  // Valid JSON of the wrong shape, such as [1, 2], gives none instead of an exception, so a caller
  // can tell it from broken text.
  if (!json.is_object()) return std::nullopt;
  return json;
}
