/*
 * Finds the calibration in force by its active flag, relying on at most one row having it set.
 */
#include "infrastructure/database/daos/production_calibrations_dao.h"

#include "infrastructure/database/database_records.h"
#include "infrastructure/database/tables/production/production_calibrations_table.h"

std::optional<ProductionCalibrationRow> ProductionCalibrationsDao::getActiveCalibration() {
  return db_.selectFrom<ProductionCalibrationRow>()
      .where(Where::eq(ProductionCalibrationsTable::isActive(), true))
      .getSingleOrNull();
}
