#pragma once
// Data access of `production_calibrations`: every stored calibration version,
// one of them active. Worker side: call only inside a unit of work; the watch
// is set up from the UI thread.
//
// The writes that move the active flag clear it on every row and set it on
// one row inside one transaction, and refuse to end with anything but exactly
// one active row (the transaction rolls back), so no reader ever sees two
// active versions or none.

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
struct ProductionCalibrationRow;
struct ProductionCalibrationsCompanion;
template <class T>
class Watch;

class ProductionCalibrationsDao {
public:
  explicit ProductionCalibrationsDao(AppDatabase& db) : db_(db) {}

  // The active version, or none; TooManyRowsError when several are active.
  std::optional<ProductionCalibrationRow> getActiveCalibration();
  // getActiveCalibration again after every change of the table (UI thread).
  static std::shared_ptr<Watch<std::optional<ProductionCalibrationRow>>> watchActiveCalibration(AppDatabase& db);
  // Every version, newest created_at first (the newer row first within one second).
  std::vector<ProductionCalibrationRow> getAllVersions();
  // Stores `entry` (its id ignored) as the only active version; the new id.
  qint64 applyNewVersion(ProductionCalibrationsCompanion entry);
  // Makes the row with that id the only active one. An id that names no row
  // fails (NoRowError) and changes nothing.
  void restoreVersion(qint64 id);

private:
  void clearActive();
  void requireOneActive(qint64 id);

  AppDatabase& db_;
};
