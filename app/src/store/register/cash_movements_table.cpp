/*
 * Declares the `cash_movements` schema and serves it through one shared descriptor. The accessors
 * and record types in the header rely on the order of its ten columns.
 */
#include "store/register/cash_movements_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& CashMovementsTable::descriptor() {
  // Created once, on the first call. `work_shift_id` and `is_personal_expense` stand after
  // `created_at`, at indexes 8 and 9, and the header repeats that order. `type` is free text as
  // far as this declaration goes, with no default or length limit.
  static const TableDescriptor table(
      QStringLiteral("cash_movements"),
      {
          ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
          ColumnDecl::integer(QStringLiteral("closure_id")),
          ColumnDecl::integer(QStringLiteral("method_id"))
              .nullable()
              .constraint(QStringLiteral("REFERENCES payment_methods (id)")),
          ColumnDecl::integer(QStringLiteral("user_id")).nullable().constraint(QStringLiteral("REFERENCES users (id)")),
          ColumnDecl::real(QStringLiteral("amount")),
          ColumnDecl::text(QStringLiteral("type")),
          ColumnDecl::text(QStringLiteral("description")).nullable(),
          ColumnDecl::dateTime(QStringLiteral("created_at")).defaultNow(),
          ColumnDecl::integer(QStringLiteral("work_shift_id"))
              .nullable()
              .constraint(QStringLiteral("REFERENCES work_shifts (id)")),
          ColumnDecl::boolean(QStringLiteral("is_personal_expense")).defaultValue(false),
      });
  return table;
}

TALLORA_ROW_RECORD_IMPL(CashMovement)
TALLORA_COMPANION_IMPL(CashMovementsCompanion)
