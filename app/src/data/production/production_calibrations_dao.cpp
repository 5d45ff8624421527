/*
 * Reads the stored calibration versions and moves the active flag between them. Both writers open
 * a transaction, switch every row off through clearActive and then switch one on, by an insert or
 * by an update. Only restoreVersion also counts the active rows before its transaction ends,
 * because its update may match no row.
 */
#include "data/production/production_calibrations_dao.h"

#include "store/engine/database_records.h"
#include "store/production/production_calibrations_table.h"
#include "store/engine/watch.h"

std::optional<ProductionCalibrationRow> ProductionCalibrationsDao::getActiveCalibration() {
  return db_.selectFrom<ProductionCalibrationRow>()
      .where(Where::eq(ProductionCalibrationsTable::isActive(), true))
      .getSingleOrNull();
}

std::shared_ptr<Watch<std::optional<ProductionCalibrationRow>>> ProductionCalibrationsDao::watchActiveCalibration(
    AppDatabase& db) {
  return db.watch<std::optional<ProductionCalibrationRow>>(
      {ProductionCalibrationsTable::descriptor().actualTableName()},
      [](AppDatabase& d) { return d.member<ProductionCalibrationsDao>().getActiveCalibration(); });
}

std::vector<ProductionCalibrationRow> ProductionCalibrationsDao::getAllVersions() {
  return db_.selectFrom<ProductionCalibrationRow>()
      .orderBy(ProductionCalibrationsTable::createdAt(), true)
      .orderBy(ProductionCalibrationsTable::id(), true)
      .get();
}

void ProductionCalibrationsDao::clearActive() {
  ProductionCalibrationsCompanion off;
  off.isActive = false;
  // The empty condition matches every row, and only isActive is set, so the versions' other
  // columns keep their values.
  db_.update(off, Where());
}

void ProductionCalibrationsDao::requireOneActive(qint64 id) {
  const qint64 active =
      db_.customSelect(QStringLiteral("SELECT COUNT(*) FROM production_calibrations WHERE is_active = 1"))
          .front()
          .at(0)
          .toInteger();
  // With an unknown id the count is 0, and throwing inside restoreVersion's transaction undoes
  // clearActive, so the earlier version stays active.
  if (active != 1)
    throw NoRowError(
        QStringLiteral("No hay una versión de calibración con id %1; la versión activa no cambió.").arg(id));
}

qint64 ProductionCalibrationsDao::applyNewVersion(ProductionCalibrationsCompanion entry) {
  return db_.inTransaction([&] {
    clearActive();
    // Dropping the id lets an entry copied from a stored version go in as a new row.
    entry.id = Value<qint64>();
    entry.isActive = true;
    return db_.insert(entry);
  });
}

void ProductionCalibrationsDao::restoreVersion(qint64 id) {
  db_.inTransaction([&] {
    clearActive();
    ProductionCalibrationsCompanion on;
    on.isActive = true;
    db_.update(on, Where::eq(ProductionCalibrationsTable::id(), id));
    requireOneActive(id);
  });
}
