/*
 * Holds the column list behind the accessors, row record and companion that the header declares.
 * The accessors look columns up by number, so the order here is a contract: paper_size is fifth
 * and is read as columnAt(4). A column inserted in the middle shifts the number of every later
 * one.
 */
#include "store/settings/billing_settings_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& BillingSettingsTable::descriptor() {
  // A function-local static is built on the first call, once even if threads race, and later calls
  // return the same object. References handed out by the accessors therefore stay valid until the
  // program exits.
  static const TableDescriptor table(
      QStringLiteral("billing_settings"),
      {
          ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
          ColumnDecl::boolean(QStringLiteral("auto_print")).defaultValue(false),
          ColumnDecl::boolean(QStringLiteral("show_quantity_dialog")).defaultValue(true),
          ColumnDecl::boolean(QStringLiteral("enable_credit_sales")).defaultValue(false),
          ColumnDecl::text(QStringLiteral("paper_size")).defaultValue(QStringLiteral("80mm")),
          ColumnDecl::text(QStringLiteral("printer_name")).defaultValue(QStringLiteral("Ninguna")),
          ColumnDecl::text(QStringLiteral("printer_mac_address")).nullable(),
          ColumnDecl::text(QStringLiteral("business_name")).defaultValue(QStringLiteral("")),
          ColumnDecl::text(QStringLiteral("phone")).nullable(),
          ColumnDecl::text(QStringLiteral("address")).nullable(),
          ColumnDecl::text(QStringLiteral("alignment")).defaultValue(QStringLiteral("center")),
          ColumnDecl::boolean(QStringLiteral("show_column_headers")).defaultValue(false),
          ColumnDecl::boolean(QStringLiteral("show_quantity")).defaultValue(true),
          ColumnDecl::boolean(QStringLiteral("show_unit_price")).defaultValue(true),
          ColumnDecl::boolean(QStringLiteral("show_subtotal")).defaultValue(true),
          ColumnDecl::boolean(QStringLiteral("show_iva")).defaultValue(true),
          ColumnDecl::boolean(QStringLiteral("show_discount")).defaultValue(true),
          ColumnDecl::text(QStringLiteral("footer_message")).defaultValue(QStringLiteral("¡GRACIAS POR SU COMPRA!")),
          ColumnDecl::text(QStringLiteral("template_json")).nullable(),
          ColumnDecl::dateTime(QStringLiteral("updated_at")).defaultNow(),
      });
  return table;
}

// The two lines below pair with the TALLORA_ROW_RECORD and TALLORA_COMPANION lines in the header.
TALLORA_ROW_RECORD_IMPL(BillingSetting)
TALLORA_COMPANION_IMPL(BillingSettingsCompanion)
