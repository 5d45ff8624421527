/*
 * Defines the closing settings schema, including the values that apply when a setting is not
 * supplied. Every column except the generated `id` and the nullable printer address has a default,
 * which is why the companion in the header can be built with no arguments at all.
 */
#include "store/register/closing_settings_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& ClosingSettingsTable::descriptor() {
  // Built on the first call and then shared. Twelve `show_` switches at indexes 8 to 19 default to
  // true, so a report starts with each section enabled, while `auto_print` and
  // `email_closure_report_enabled` default to false and must be switched on. `address` and `phone`
  // default to empty text rather than null, so they map to plain strings in the row; the text
  // "Ninguna" is likewise a stored value and not a null.
  static const TableDescriptor table(
      QStringLiteral("closing_settings_table"),
      {
          ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
          ColumnDecl::boolean(QStringLiteral("auto_print")).defaultValue(false),
          ColumnDecl::text(QStringLiteral("paper_size")).defaultValue(QStringLiteral("80mm")),
          ColumnDecl::text(QStringLiteral("printer_name")).defaultValue(QStringLiteral("Ninguna")),
          ColumnDecl::text(QStringLiteral("printer_mac_address")).nullable(),
          ColumnDecl::text(QStringLiteral("business_name")).defaultValue(QStringLiteral("Tallora POS")),
          ColumnDecl::text(QStringLiteral("address")).defaultValue(QStringLiteral("")),
          ColumnDecl::text(QStringLiteral("phone")).defaultValue(QStringLiteral("")),
          ColumnDecl::boolean(QStringLiteral("show_closing_number")).defaultValue(true),
          ColumnDecl::boolean(QStringLiteral("show_open_close_time")).defaultValue(true),
          ColumnDecl::boolean(QStringLiteral("show_users")).defaultValue(true),
          ColumnDecl::boolean(QStringLiteral("show_total_sales")).defaultValue(true),
          ColumnDecl::boolean(QStringLiteral("show_total_reported")).defaultValue(true),
          ColumnDecl::boolean(QStringLiteral("show_opening_amount")).defaultValue(true),
          ColumnDecl::boolean(QStringLiteral("show_withdrawals")).defaultValue(true),
          ColumnDecl::boolean(QStringLiteral("show_additions")).defaultValue(true),
          ColumnDecl::boolean(QStringLiteral("show_difference")).defaultValue(true),
          ColumnDecl::boolean(QStringLiteral("show_movements_detail")).defaultValue(true),
          ColumnDecl::boolean(QStringLiteral("show_payment_methods_detail")).defaultValue(true),
          ColumnDecl::boolean(QStringLiteral("show_observations")).defaultValue(true),
          ColumnDecl::boolean(QStringLiteral("email_closure_report_enabled")).defaultValue(false),
      });
  return table;
}

TALLORA_ROW_RECORD_IMPL(ClosingSettingsTableData)
TALLORA_COMPANION_IMPL(ClosingSettingsTableCompanion)
