/*
 * Models stored calibration versions, with the calibration itself kept as JSON text that this code
 * neither parses nor checks. Rows are read through the row type and new versions are prepared by
 * the companion's insert(), which marks them active. That call only builds values: switching off
 * the previously active row is a separate write. Accessors, members and fields() share one order
 * of seven columns.
 */
#pragma once
// Table `production_calibrations`: every stored version of the production calibration; one is active.

#include "store/engine/record_kit.h"

struct ProductionCalibrationsTable {
  static const TableDescriptor& descriptor();
  // The index is the place in the descriptor's column list, so both have to be edited together
  // when a column is added or moved.
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& version() { return descriptor().columnAt(1); }
  static const ColumnDecl& calibrationJson() { return descriptor().columnAt(2); }
  static const ColumnDecl& isActive() { return descriptor().columnAt(3); }
  static const ColumnDecl& createdAt() { return descriptor().columnAt(4); }
  static const ColumnDecl& source() { return descriptor().columnAt(5); }
  static const ColumnDecl& notes() { return descriptor().columnAt(6); }
};

struct ProductionCalibrationRow {
  qint64 id = 0;
  QString version;
  QString calibrationJson;
  bool isActive = false;
  QDateTime createdAt;
  QString source;
  // The one nullable column of this table; an empty optional means NULL, while an empty string is
  // a stored note without text.
  std::optional<QString> notes;

  static constexpr auto fields() {
    // calibrationJson is element 2 here and columnAt(2) above; version before it has the same
    // type, so an exchange of the two would compile.
    return std::make_tuple(&ProductionCalibrationRow::id, &ProductionCalibrationRow::version,
                           &ProductionCalibrationRow::calibrationJson, &ProductionCalibrationRow::isActive,
                           &ProductionCalibrationRow::createdAt, &ProductionCalibrationRow::source,
                           &ProductionCalibrationRow::notes);
  }
  TALLORA_ROW_RECORD(ProductionCalibrationRow, ProductionCalibrationsTable)
};

struct ProductionCalibrationsCompanion {
  Value<qint64> id{};
  Value<QString> version{};
  Value<QString> calibrationJson{};
  Value<bool> isActive{};
  Value<QDateTime> createdAt{};
  Value<QString> source{};
  Value<QString> notes{};

  // The insert form: every version the system stores becomes the active one.
  static ProductionCalibrationsCompanion insert(QString version, QString calibrationJson, QString source,
                                                Value<QDateTime> createdAt = {}, Value<QString> notes = {}) {
    // id is left as a default Value and cannot be passed in. The three QString parameters are
    // required and of one type, so the call order version, JSON, source matters. source comes
    // third in the call but lands in slot 5, after the active flag and createdAt.
    return ProductionCalibrationsCompanion{{},
                                           Value<QString>(std::move(version)),
                                           Value<QString>(std::move(calibrationJson)),
                                           Value<bool>(true),
                                           std::move(createdAt),
                                           Value<QString>(std::move(source)),
                                           std::move(notes)};
  }

  static constexpr auto fields() {
    // Follows the member order and that of ProductionCalibrationRow::fields(), so both tuples line
    // up element by element.
    return std::make_tuple(&ProductionCalibrationsCompanion::id, &ProductionCalibrationsCompanion::version,
                           &ProductionCalibrationsCompanion::calibrationJson,
                           &ProductionCalibrationsCompanion::isActive, &ProductionCalibrationsCompanion::createdAt,
                           &ProductionCalibrationsCompanion::source, &ProductionCalibrationsCompanion::notes);
  }
  TALLORA_COMPANION(ProductionCalibrationsCompanion, ProductionCalibrationsTable)
};
