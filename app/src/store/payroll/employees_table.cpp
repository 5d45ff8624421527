/*
 * Declares the columns of `employees` in one list and expands the implementation macros for its
 * row and companion. The header's accessors index into this list, from 0 for id to 10 for
 * created_at, so its order must change together with them.
 */
#include "store/payroll/employees_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& EmployeesTable::descriptor() {
  // Built on the first call and kept until program exit, so the returned reference stays valid
  // between calls. The six columns marked nullable() are the ones Employee holds as std::optional;
  // changing one side requires changing the other.
  static const TableDescriptor table(QStringLiteral("employees"),
                                     {
                                         ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
                                         ColumnDecl::text(QStringLiteral("name")).length(1, 100),
                                         ColumnDecl::text(QStringLiteral("identification")).nullable(),
                                         ColumnDecl::text(QStringLiteral("phone")).nullable(),
                                         ColumnDecl::text(QStringLiteral("email")).nullable(),
                                         ColumnDecl::text(QStringLiteral("position")).nullable(),
                                         ColumnDecl::real(QStringLiteral("base_salary")).defaultValue(0.0),
                                         ColumnDecl::dateTime(QStringLiteral("entry_date")).nullable(),
                                         ColumnDecl::dateTime(QStringLiteral("exit_date")).nullable(),
                                         ColumnDecl::boolean(QStringLiteral("is_active")).defaultValue(true),
                                         ColumnDecl::dateTime(QStringLiteral("created_at")).defaultToday(),
                                     });
  return table;
}

TALLORA_ROW_RECORD_IMPL(Employee)
TALLORA_COMPANION_IMPL(EmployeesCompanion)
