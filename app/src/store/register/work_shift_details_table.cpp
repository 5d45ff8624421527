/*
 * Defines the schema of `work_shift_details` once and supplies the implementation macros for its
 * record and companion.
 */
#include "store/register/work_shift_details_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& WorkShiftDetailsTable::descriptor() {
  // Detail rows belong to their shift: where foreign keys are enforced, deleting a shift removes
  // them through the cascade. Payment method text is limited to between 1 and 50 characters.
  static const TableDescriptor table(
      QStringLiteral("work_shift_details"),
      {
          ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
          ColumnDecl::integer(QStringLiteral("work_shift_id"))
              .constraint(QStringLiteral("REFERENCES work_shifts (id) ON DELETE CASCADE")),
          ColumnDecl::text(QStringLiteral("payment_method")).length(1, 50),
          ColumnDecl::real(QStringLiteral("expected_amount")).defaultValue(0.0),
          ColumnDecl::real(QStringLiteral("counted_amount")).defaultValue(0.0),
          ColumnDecl::real(QStringLiteral("difference")).defaultValue(0.0),
          ColumnDecl::dateTime(QStringLiteral("created_at")).defaultNow(),
      });
  return table;
}

TALLORA_ROW_RECORD_IMPL(WorkShiftDetail)
TALLORA_COMPANION_IMPL(WorkShiftDetailsCompanion)
