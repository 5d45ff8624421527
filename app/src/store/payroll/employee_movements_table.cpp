/*
 * Builds the one descriptor of the employee_movements table and expands the record macros for its
 * row and companion types. Each movement belongs to an employee and a payroll period.
 */
#include "store/payroll/employee_movements_table.h"

#include "store/engine/record_kit_impl.h"
#include "store/payroll/payroll_enum_traits.h"

const TableDescriptor& EmployeeMovementsTable::descriptor() {
  // With foreign keys enforced, deleting a period also deletes its movements, while an employee
  // who still has movements cannot be deleted, since that reference has no cascade.
  static const TableDescriptor table(
      QStringLiteral("employee_movements"),
      {
          ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
          ColumnDecl::integer(QStringLiteral("employee_id")).constraint(QStringLiteral("REFERENCES employees (id)")),
          ColumnDecl::integer(QStringLiteral("period_id"))
              .constraint(QStringLiteral("REFERENCES payroll_periods (id) ON DELETE CASCADE")),
          ColumnDecl::real(QStringLiteral("amount")),
          ColumnDecl::integer(QStringLiteral("type")),
          ColumnDecl::text(QStringLiteral("note")).nullable(),
          ColumnDecl::text(QStringLiteral("authorized_by")).nullable(),
          ColumnDecl::dateTime(QStringLiteral("transaction_date")).defaultToday(),
      });
  return table;
}

TALLORA_ROW_RECORD_IMPL(EmployeeMovement)
TALLORA_COMPANION_IMPL(EmployeeMovementsCompanion)
