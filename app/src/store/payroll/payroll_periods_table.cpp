/*
 * Declares the twelve columns of `payroll_periods` and expands the implementation macros for its
 * row and companion. The status column holds a PeriodStatus as an integer index, which is why the
 * enum traits are included here next to the record kit.
 */
#include "store/payroll/payroll_periods_table.h"

#include "store/engine/record_kit_impl.h"
#include "store/payroll/payroll_enum_traits.h"

const TableDescriptor& PayrollPeriodsTable::descriptor() {
  // Created once, on first use, and shared by later calls. status has no declared default, which
  // is why insert() takes it as a plain argument, while total_amount starts at 0.0 and may be left
  // out.
  static const TableDescriptor table(QStringLiteral("payroll_periods"),
                                     {
                                         ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
                                         ColumnDecl::text(QStringLiteral("name")).nullable(),
                                         ColumnDecl::dateTime(QStringLiteral("start_date")),
                                         ColumnDecl::dateTime(QStringLiteral("end_date")).nullable(),
                                         ColumnDecl::integer(QStringLiteral("status")),
                                         ColumnDecl::real(QStringLiteral("total_amount")).defaultValue(0.0),
                                         ColumnDecl::text(QStringLiteral("report_json")).nullable(),
                                         ColumnDecl::text(QStringLiteral("email_status")).nullable(),
                                         ColumnDecl::dateTime(QStringLiteral("email_sent_at")).nullable(),
                                         ColumnDecl::text(QStringLiteral("email_error")).nullable(),
                                         ColumnDecl::text(QStringLiteral("print_status")).nullable(),
                                         ColumnDecl::dateTime(QStringLiteral("printed_at")).nullable(),
                                     });
  return table;
}

// Both types have a PeriodStatus field, so its FieldTraits specialization must be visible before
// these expansions; a stored index of 2 then fails the read instead of becoming a status.
TALLORA_ROW_RECORD_IMPL(PayrollPeriod)
TALLORA_COMPANION_IMPL(PayrollPeriodsCompanion)
