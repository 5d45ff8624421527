/*
 * Defines the column list of the general settings table and its key. The header's accessors read
 * this list by number from 0 to 28, so its order has to match theirs, and a new column is simplest
 * to add at the end. On/off settings are integer columns holding 0 or 1 here, unlike the boolean
 * columns of the billing settings, and the row record mirrors that with qint64 members.
 */
#include "store/settings/general_settings_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& GeneralSettingsTable::descriptor() {
  // Built once on first use and then shared, so the references the accessors return stay valid for
  // the rest of the run. The second brace list at the end names the key column, id; without
  // autoIncrement, the id has to come from the writer.
  static const TableDescriptor table(
      QStringLiteral("general_settings_table"),
      {
          // Always written as 1; the key is the row id, so the default never applies.
          ColumnDecl::integer(QStringLiteral("id")).defaultValue(qint64(1)),
          ColumnDecl::integer(QStringLiteral("is_first_setup_completed")).defaultValue(qint64(0)),
          ColumnDecl::text(QStringLiteral("business_email")).nullable(),
          ColumnDecl::text(QStringLiteral("business_name")).nullable(),
          ColumnDecl::integer(QStringLiteral("block_closing_exit")).defaultValue(qint64(0)),
          ColumnDecl::integer(QStringLiteral("is_closing_in_process")).defaultValue(qint64(0)),
          ColumnDecl::integer(QStringLiteral("show_current_sale_data")).defaultValue(qint64(0)),
          ColumnDecl::integer(QStringLiteral("hide_current_box_data")).defaultValue(qint64(0)),
          ColumnDecl::integer(QStringLiteral("hide_cash_in_movements")).defaultValue(qint64(0)),
          ColumnDecl::integer(QStringLiteral("hide_cash_in_closing")).defaultValue(qint64(0)),
          ColumnDecl::integer(QStringLiteral("hide_closing_indicator")).defaultValue(qint64(0)),
          ColumnDecl::integer(QStringLiteral("personal_expense_enabled")).defaultValue(qint64(0)),
          ColumnDecl::integer(QStringLiteral("accumulated_invoice_enabled")).defaultValue(qint64(0)),
          ColumnDecl::integer(QStringLiteral("onboarding_tour_status")).defaultValue(qint64(0)),
          ColumnDecl::integer(QStringLiteral("onboarding_tour_step")).defaultValue(qint64(0)),
          ColumnDecl::integer(QStringLiteral("enable_shifts")).defaultValue(qint64(0)),
          ColumnDecl::integer(QStringLiteral("enable_inventory")).defaultValue(qint64(0)),
          ColumnDecl::integer(QStringLiteral("low_stock_alert_threshold")).nullable(),
          ColumnDecl::integer(QStringLiteral("block_sale_when_out_of_stock")).defaultValue(qint64(0)),
          ColumnDecl::text(QStringLiteral("inventory_printer_name")).nullable(),
          ColumnDecl::text(QStringLiteral("inventory_printer_mac_address")).nullable(),
          ColumnDecl::text(QStringLiteral("inventory_paper_size")).defaultValue(QStringLiteral("A4")),
          ColumnDecl::text(QStringLiteral("cloud_business_id")).nullable(),
          ColumnDecl::integer(QStringLiteral("cloud_sync_enabled")).defaultValue(qint64(0)),
          ColumnDecl::text(QStringLiteral("client_id")).nullable(),
          ColumnDecl::text(QStringLiteral("currency_code")).defaultValue(QStringLiteral("CRC")),
          ColumnDecl::text(QStringLiteral("theme_mode")).defaultValue(QStringLiteral("light")),
          ColumnDecl::text(QStringLiteral("theme_style_id")).defaultValue(QStringLiteral("purpura_clasico")),
          ColumnDecl::integer(QStringLiteral("keyboard_floating_fields_enabled")).defaultValue(qint64(0)),
      },
      {QStringLiteral("id")});
  // Returned by reference to the static object above, so no copy of the 29 columns is made per
  // call.
  return table;
}

// Pairs with the row record and companion lines in the header; the names must be the struct names
// used there.
TALLORA_ROW_RECORD_IMPL(GeneralSettingsTableData)
TALLORA_COMPANION_IMPL(GeneralSettingsTableCompanion)
