/*
 * Holds the single schema definition of `fiscal_closures` and the implementation macros that pair
 * with the ones inside the header's record and companion.
 */
#include "store/register/fiscal_closures_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& FiscalClosuresTable::descriptor() {
  // A function-local static is built on the first call and then reused, so other static objects
  // can ask for it during startup. The default "ok" just meets the lower length bound of 2.
  static const TableDescriptor table(
      QStringLiteral("fiscal_closures"),
      {
          ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
          ColumnDecl::dateTime(QStringLiteral("start_date_time")),
          ColumnDecl::dateTime(QStringLiteral("end_date_time")).nullable(),
          ColumnDecl::real(QStringLiteral("opening_amount")).defaultValue(0.0),
          ColumnDecl::real(QStringLiteral("total_cash")).defaultValue(0.0),
          ColumnDecl::real(QStringLiteral("total_card")).defaultValue(0.0),
          ColumnDecl::text(QStringLiteral("status")).length(1, 10),
          ColumnDecl::text(QStringLiteral("observations")).nullable(),
          ColumnDecl::text(QStringLiteral("balance_status")).defaultValue(QStringLiteral("ok")).length(2, 10),
      });
  return table;
}

TALLORA_ROW_RECORD_IMPL(FiscalClosure)
TALLORA_COMPANION_IMPL(FiscalClosuresCompanion)
