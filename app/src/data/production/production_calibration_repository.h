#pragma once
// The stored calibration versions and the calibration file's text. The
// version operations are worker side (call them inside a unit of work); the
// dialogs that choose the file are the production use-case's
// (state/production/production_files.h).
//
//   const qint64 id = co_await ref.read(productionCalibrationRepositoryProvider).transaction(
//       [c, now](ProductionCalibrationRepository& r) { return r.applyNewVersion(c, std::nullopt, "imported", now); });

#include "domain/production/production_calibration.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppDatabase;
class ProductionCalibrationsDao;
struct ProductionCalibrationRow;
template <class T>
class Watch;

// The calibration file of a stored version: the version its name carries and its text.
struct ProductionCalibrationFile {
  QString version;
  std::string text;
};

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

  // The active version's JSON indented by two spaces, or none without an
  // active version. A stored text that does not read as JSON throws.
  std::optional<ProductionCalibrationFile> activeCalibrationFile();
  // The active version again after every change of the table (UI thread).
  static std::shared_ptr<Watch<std::optional<ProductionCalibrationRow>>> watchActiveCalibration(AppDatabase& db);

  // ---- any thread, no database -----------------------------------------------
  // A calibration of a large catalogue is a few MB.
  static constexpr std::size_t kMaxCalibrationFileBytes = 32u * 1024u * 1024u;
  // The calibration file at `path`, decoded; none when its top level is not an
  // object. Unreadable files throw; malformed, too deep or too large ones throw
  // outside_json::Error (a Spanish reason).
  static std::optional<nlohmann::ordered_json> readCalibrationJsonFile(const QString& path);

private:
  ProductionCalibrationsDao& dao_;
};
