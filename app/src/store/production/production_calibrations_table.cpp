/*
 * Declares the columns of `production_calibrations` and expands the implementation macros for its
 * row and companion, keeping the list in the order the header's accessors index.
 */
#include "store/production/production_calibrations_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& ProductionCalibrationsTable::descriptor() {
  // A single shared instance, built on the first call. is_active defaults to false in the
  // declaration, but the companion's insert() sets it explicitly to true, so that default matters
  // just for rows written without the flag.
  static const TableDescriptor table(QStringLiteral("production_calibrations"),
                                     {
                                         ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
                                         ColumnDecl::text(QStringLiteral("version")),
                                         ColumnDecl::text(QStringLiteral("calibration_json")),
                                         ColumnDecl::boolean(QStringLiteral("is_active")).defaultValue(false),
                                         ColumnDecl::dateTime(QStringLiteral("created_at")).defaultToday(),
                                         ColumnDecl::text(QStringLiteral("source")),
                                         ColumnDecl::text(QStringLiteral("notes")).nullable(),
                                     });
  return table;
}

TALLORA_ROW_RECORD_IMPL(ProductionCalibrationRow)
TALLORA_COMPANION_IMPL(ProductionCalibrationsCompanion)
