/*
 * Declares the twelve columns of `production_orders` and expands the implementation macros for its
 * row and companion. The order of the list is the contract with the accessors in the header.
 */
#include "store/production/production_orders_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& ProductionOrdersTable::descriptor() {
  // Built once on first use and then shared. The calculated and recommended amounts are required,
  // while prepared, result, leftover and shortage are nullable, so an order can be stored before
  // its outcome is known. mass_type_id and calibration_version are plain text without a REFERENCES
  // clause, so this declaration does not tie them to other rows.
  static const TableDescriptor table(QStringLiteral("production_orders"),
                                     {
                                         ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
                                         ColumnDecl::dateTime(QStringLiteral("created_at")).defaultToday(),
                                         ColumnDecl::text(QStringLiteral("mass_type_id")),
                                         ColumnDecl::text(QStringLiteral("calibration_version")),
                                         ColumnDecl::real(QStringLiteral("calculated_kg")),
                                         ColumnDecl::real(QStringLiteral("recommended_kg")),
                                         ColumnDecl::real(QStringLiteral("prepared_kg")).nullable(),
                                         ColumnDecl::text(QStringLiteral("result")).nullable(),
                                         ColumnDecl::real(QStringLiteral("leftover_kg")).nullable(),
                                         ColumnDecl::real(QStringLiteral("shortage_kg")).nullable(),
                                         ColumnDecl::text(QStringLiteral("notes")).nullable(),
                                         ColumnDecl::text(QStringLiteral("created_by")).nullable(),
                                     });
  return table;
}

TALLORA_ROW_RECORD_IMPL(ProductionOrderRow)
TALLORA_COMPANION_IMPL(ProductionOrdersCompanion)
