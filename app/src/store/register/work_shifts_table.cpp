/*
 * Defines the schema of `work_shifts`, which links each shift to a closure and a user, and
 * supplies the implementation macros for its two header types.
 */
#include "store/register/work_shifts_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& WorkShiftsTable::descriptor() {
  // Neither reference has a delete action, so where foreign keys are enforced a closure or user
  // that still has shifts cannot be deleted. Columns without nullable() or a default must be given
  // on insert.
  static const TableDescriptor table(
      QStringLiteral("work_shifts"),
      {
          ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
          ColumnDecl::integer(QStringLiteral("fiscal_closure_id"))
              .constraint(QStringLiteral("REFERENCES fiscal_closures (id)")),
          ColumnDecl::integer(QStringLiteral("user_id")).constraint(QStringLiteral("REFERENCES users (id)")),
          ColumnDecl::dateTime(QStringLiteral("start_time")),
          ColumnDecl::dateTime(QStringLiteral("end_time")).nullable(),
          ColumnDecl::real(QStringLiteral("opening_amount")).defaultValue(0.0),
          ColumnDecl::real(QStringLiteral("reported_cash")).nullable(),
          ColumnDecl::real(QStringLiteral("difference")).nullable(),
          ColumnDecl::text(QStringLiteral("status")).defaultValue(QStringLiteral("open")),
          ColumnDecl::text(QStringLiteral("observations")).nullable(),
      });
  return table;
}

TALLORA_ROW_RECORD_IMPL(WorkShift)
TALLORA_COMPANION_IMPL(WorkShiftsCompanion)
