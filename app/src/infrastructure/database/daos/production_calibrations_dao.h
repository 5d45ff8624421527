#pragma once
// Data access of `production_calibrations`. Worker side: call only inside a unit of work.

#include <optional>

class AppDatabase;
struct ProductionCalibrationRow;

class ProductionCalibrationsDao {
 public:
  explicit ProductionCalibrationsDao(AppDatabase& db) : db_(db) {}

  // The active version, or none; TooManyRowsError when several are active.
  std::optional<ProductionCalibrationRow> getActiveCalibration();

 private:
  AppDatabase& db_;
};
