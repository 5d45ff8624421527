/*
 * Describes the schema upgrade as a list of numbered steps that is built once and then only read.
 * Small helpers wrap table, column and statement texts into operations, and operations into blocks
 * that share a guard and a failure message; build() appends the steps in ascending order. Nothing
 * here touches a database: the order of operations in a block, and of blocks in a step, is what
 * the code that runs the list has to follow.
 */
#include "data/schema/migration_steps.h"

namespace migration_steps {
namespace {

// Op keeps bare pointers and copies no text. The list lives until the program ends, so only
// strings that last as long, such as literals, may be passed to these helpers.
Op create(const char* table) { return {OpKind::CreateTable, table, nullptr, nullptr}; }
Op add(const char* table, const char* column) { return {OpKind::AddColumn, table, column, nullptr}; }
Op fill(const char* table, const char* sql) { return {OpKind::Backfill, table, nullptr, sql}; }
Op seedAccess() { return {OpKind::SeedAccessControl}; }

// A failing silent guard has no message of its own; errors other than a
// duplicate column are printed with the wording of the other steps.
Block silent(const char* failure, std::vector<Op> ops) { return {Guard::Silent, failure, std::move(ops)}; }
// The operations form a chain: once one fails, those after it are skipped. An AddColumn therefore
// stands before the Backfill that needs it, and parts that must not stop each other go into
// separate blocks.
Block guarded(const char* failure, std::vector<Op> ops) { return {Guard::Step, failure, std::move(ops)}; }

constexpr const char* kGs = "general_settings_table";

// The fields of Step are filled by position: number, start message, blocks, unguarded operations,
// completion, completion message. Trailing ones may be left out and then take their defaults; an
// empty pair of braces stands for no unguarded operations where a completion follows.
std::vector<Step> build() {
  std::vector<Step> s;

  // EnsureGeneralSettings sits in the unguarded list, which runs after the blocks, so the table
  // has been attempted before its row is ensured. An error there is not caught by the step and
  // ends the upgrade.
  s.push_back(
      {36, nullptr, {silent("⚠️ Error en migración 36: ", {create(kGs)})}, {{OpKind::EnsureGeneralSettings}}});
  s.push_back({37, nullptr, {silent("⚠️ Error en migración 37: ", {add(kGs, "business_email")})}});
  s.push_back({38, nullptr, {silent("⚠️ Error en migración 38: ", {add("cash_movements", "user_id")})}});
  // The IS NULL test limits the update to rows without a value: a stored 0 stays 0, a NULL becomes
  // 1. Running the statement a second time changes nothing.
  s.push_back(
      {39,
       nullptr,
       {silent("⚠️ Error en migración 39: ",
               {add("billing_settings", "show_quantity_dialog"),
                fill("billing_settings",
                     "UPDATE billing_settings SET show_quantity_dialog = 1 WHERE show_quantity_dialog IS NULL")})}});
  s.push_back(
      {40,
       nullptr,
       {silent(
           "⚠️ Error en migración 40: ",
           {add("closing_settings_table", "show_movements_detail"),
            fill(
                "closing_settings_table",
                "UPDATE closing_settings_table SET show_movements_detail = 1 WHERE show_movements_detail IS NULL")})}});
  s.push_back(
      {41,
       nullptr,
       {guarded(
           "⚠️ Error en migración 41: ",
           {add(kGs, "block_closing_exit"), add(kGs, "is_closing_in_process"),
            fill(kGs, "UPDATE general_settings_table SET block_closing_exit = 0 WHERE block_closing_exit IS NULL"),
            fill(kGs,
                 "UPDATE general_settings_table SET is_closing_in_process = 0 WHERE is_closing_in_process IS NULL"),
            seedAccess()})}});
  s.push_back(
      {42,
       nullptr,
       {guarded(
           "⚠️ Error en migración 42: ",
           {add(kGs, "show_current_sale_data"),
            fill(
                kGs,
                "UPDATE general_settings_table SET show_current_sale_data = 0 WHERE show_current_sale_data IS NULL")})}});
  s.push_back({43,
               nullptr,
               {guarded("⚠️ Error en migración 43: ",
                        {create("employees"), create("payroll_periods"), create("employee_movements")})}});
  // Step 43 creates employees and employee_movements from their current definitions, so a file
  // that has just passed it already has these columns and the adds meet duplicates. The silent
  // guard swallows those, and one block per column lets exit_date and authorized_by be tried
  // whatever happens to entry_date.
  s.push_back({44,
               nullptr,
               {silent("⚠️ Error en migración 44: ", {add("employees", "entry_date")}),
                silent("⚠️ Error en migración 44: ", {add("employees", "exit_date")}),
                silent("⚠️ Error en migración 44: ", {add("employee_movements", "authorized_by")})}});
  s.push_back({45, nullptr, {guarded("⚠️ Error en migración 45: ", {seedAccess()})}});
  s.push_back({46, nullptr, {guarded("⚠️ Error en migración 46: ", {add(kGs, "cloud_business_id")})}});
  // Unlike the other fills this one has no WHERE, so each invoice in the file is set to 1,
  // whatever it held. It must not run over invoices that still wait with 0; here a failed add
  // skips it.
  s.push_back({47,
               "☁️ Migración 47: Agregando isSynced a Invoices...",
               {guarded("⚠️ Error en migración 47: ",
                        {add("invoices", "is_synced"), fill("invoices", "UPDATE invoices SET is_synced = 1")})},
               {},
               Completion::IfAllSucceeded,
               "✅ Migración 47 completada. Historial marcado como sincronizado."});
  // Four adds, then four fills. If the third add, hide_cash_in_closing, fails, enable_shifts and
  // all four fills are skipped. Rows without a value get 0, so existing data starts with these
  // options off.
  s.push_back(
      {48,
       "🛡️ Migración 48: Agregando opciones de privacidad y turnos...",
       {guarded(
           "⚠️ Error en migración 48: ",
           {add(kGs, "hide_current_box_data"), add(kGs, "hide_cash_in_movements"), add(kGs, "hide_cash_in_closing"),
            add(kGs, "enable_shifts"),
            fill(kGs,
                 "UPDATE general_settings_table SET hide_current_box_data = 0 WHERE hide_current_box_data IS NULL"),
            fill(kGs,
                 "UPDATE general_settings_table SET hide_cash_in_movements = 0 WHERE hide_cash_in_movements IS NULL"),
            fill(kGs, "UPDATE general_settings_table SET hide_cash_in_closing = 0 WHERE hide_cash_in_closing IS NULL"),
            fill(kGs, "UPDATE general_settings_table SET enable_shifts = 0 WHERE enable_shifts IS NULL")})},
       {},
       Completion::IfAllSucceeded,
       "✅ Migración 48 completada."});
  // work_shifts is created before the two tables get a work_shift_id; if that create fails,
  // neither column is added. No fill follows, so invoices and movements from before this step keep
  // whatever the column's definition gives them.
  s.push_back(
      {49,
       "⏱️ Migración 49: Creando infraestructura de Turnos...",
       {guarded("⚠️ Error crítico en migración 49: ",
                {create("work_shifts"), add("invoices", "work_shift_id"), add("cash_movements", "work_shift_id")})},
       {},
       Completion::IfAllSucceeded,
       "✅ Migración 49 completada con éxito."});
  s.push_back({50,
               "📊 Migración 50: Creando tabla de Detalles de Turno (Arqueo)...",
               {guarded("⚠️ Error crítico en migración 50: ", {create("work_shift_details")})},
               {},
               Completion::IfAllSucceeded,
               "✅ Migración 50 completada con éxito."});
  s.push_back(
      {51, nullptr, {guarded("⚠️ Error en migración 51: ", {add("billing_settings", "printer_mac_address")})}});
  s.push_back({52,
               nullptr,
               {guarded("⚠️ Error en migración 52: ", {add("closing_settings_table", "printer_mac_address")})}});
  s.push_back({53, nullptr, {guarded("⚠️ Error en migración 53: ", {add(kGs, "client_id")})}});
  s.push_back({54,
               "💰 Migración 54: Creando tabla de Abonos (CreditPayments)...",
               {guarded("⚠️ Error en migración 54: ", {create("credit_payments")})},
               {},
               Completion::IfAllSucceeded,
               "✅ Migración 54 completada."});
  // One statement sets both columns but tests only is_credit. A row with is_credit NULL ends as 0
  // and 0.0; a row whose is_credit already has a value keeps its balance.
  s.push_back(
      {55,
       "🧾 Migración 55: Agregando isCredit y balance a Invoices...",
       {guarded("⚠️ Error en migración 55: ",
                {add("invoices", "is_credit"), add("invoices", "balance"),
                 fill("invoices", "UPDATE invoices SET is_credit = 0, balance = 0.0 WHERE is_credit IS NULL")})},
       {},
       Completion::IfAllSucceeded,
       "✅ Migración 55 completada."});
  s.push_back(
      {56,
       "🧾 Migración 56: Agregando enableCreditSales a BillingSettings...",
       {guarded("⚠️ Error en migración 56: ",
                {add("billing_settings", "enable_credit_sales"),
                 fill("billing_settings",
                      "UPDATE billing_settings SET enable_credit_sales = 0 WHERE enable_credit_sales IS NULL")})},
       {},
       Completion::IfAllSucceeded,
       "✅ Migración 56 completada."});
  // Five separate blocks, each with a message naming its part, so the parts fail independently. If
  // stock_movements cannot be created, the products, invoices and settings columns and the seed
  // are still tried. Completion::Always prints the closing line even then, so that line is no
  // proof that every part worked.
  s.push_back(
      {57,
       "📦 Migración 57: Creando kardex y agregando status/enableInventory...",
       {guarded("⚠️ Error en migración 57 (stockMovements): ", {create("stock_movements")}),
        guarded("⚠️ Error en migración 57 (lowStockThreshold): ", {add("products", "low_stock_threshold")}),
        guarded("⚠️ Error en migración 57 (invoices.status): ",
                {add("invoices", "status"),
                 fill("invoices", "UPDATE invoices SET status = 'active' WHERE status IS NULL")}),
        guarded("⚠️ Error en migración 57 (enableInventory): ",
                {add(kGs, "enable_inventory"),
                 fill(kGs, "UPDATE general_settings_table SET enable_inventory = 0 WHERE enable_inventory IS NULL")}),
        guarded("⚠️ Error en migración 57 (seed permisos inventario): ", {seedAccess()})},
       {},
       Completion::Always,
       "✅ Migración 57 completada."});
  // Only the blocking flag is filled; low_stock_alert_threshold is left as its column definition
  // gives it. The statement is two adjacent literals that the compiler joins, so the space after
  // the 0 must stay or the text would read 0WHERE.
  s.push_back({58,
               "📦 Migración 58: Agregando lowStockAlertThreshold y blockSaleWhenOutOfStock...",
               {guarded("⚠️ Error en migración 58: ",
                        {add(kGs, "low_stock_alert_threshold"), add(kGs, "block_sale_when_out_of_stock"),
                         fill(kGs, "UPDATE general_settings_table SET block_sale_when_out_of_stock = 0 "
                                   "WHERE block_sale_when_out_of_stock IS NULL")})},
               {},
               Completion::IfAllSucceeded,
               "✅ Migración 58 completada."});
  s.push_back(
      {59,
       "🖨️ Migración 59: Agregando inventoryPrinterName y inventoryPaperSize...",
       {guarded(
           "⚠️ Error en migración 59: ",
           {add(kGs, "inventory_printer_name"), add(kGs, "inventory_paper_size"),
            fill(kGs,
                 "UPDATE general_settings_table SET inventory_paper_size = 'A4' WHERE inventory_paper_size IS NULL")})},
       {},
       Completion::IfAllSucceeded,
       "✅ Migración 59 completada."});
  s.push_back({60,
               "🖨️ Migración 60: Agregando inventoryPrinterMacAddress...",
               {guarded("⚠️ Error en migración 60: ", {add(kGs, "inventory_printer_mac_address")})},
               {},
               Completion::IfAllSucceeded,
               "✅ Migración 60 completada."});
  s.push_back(
      {61,
       "💱 Migración 61: Agregando currencyCode, themeMode y themeStyleId...",
       {guarded(
           "⚠️ Error en migración 61: ",
           {add(kGs, "currency_code"), add(kGs, "theme_mode"), add(kGs, "theme_style_id"),
            fill(kGs, "UPDATE general_settings_table SET currency_code = 'CRC' WHERE currency_code IS NULL"),
            fill(kGs, "UPDATE general_settings_table SET theme_mode = 'light' WHERE theme_mode IS NULL"),
            fill(
                kGs,
                "UPDATE general_settings_table SET theme_style_id = 'purpura_clasico' WHERE theme_style_id IS NULL")})},
       {},
       Completion::IfAllSucceeded,
       "✅ Migración 61 completada."});
  s.push_back({62,
               "💾 Migración 62: Creando auto_backup_settings...",
               {guarded("⚠️ Error en migración 62: ", {create("auto_backup_settings_table")})},
               {},
               Completion::IfAllSucceeded,
               "✅ Migración 62 completada."});
  // One block spans two tables and a permission. The permission operation is last, so it runs only
  // when both columns were added.
  s.push_back(
      {63,
       "💾 Migración 63: Agregando switches de app móvil y correo de cierre...",
       {guarded("⚠️ Error en migración 63: ", {add(kGs, "cloud_sync_enabled"),
                                                    add("closing_settings_table", "email_closure_report_enabled"),
                                                    {OpKind::ReportPrintPermission}})},
       {},
       Completion::IfAllSucceeded,
       "✅ Migración 63 completada."});
  s.push_back({64,
               "⌨️ Migración 64: Agregando keyboardFloatingFieldsEnabled...",
               {guarded("⚠️ Error en migración 64: ", {add(kGs, "keyboard_floating_fields_enabled")})},
               {},
               Completion::IfAllSucceeded,
               "✅ Migración 64 completada."});
  // The calibration seed writes to production_calibrations, so it has to follow that create; as
  // the last operation it also waits for the other three tables. A failure on any of them leaves
  // the calibration unseeded in this step.
  s.push_back({65,
               "🏭 Migración 65: Creando tablas de Producción...",
               {guarded("⚠️ Error en migración 65: ", {create("production_calibrations"),
                                                            create("production_orders"),
                                                            create("production_order_items"),
                                                            create("recipes"),
                                                            {OpKind::SeedCalibration}})},
               {},
               Completion::IfAllSucceeded,
               "✅ Migración 65 completada."});
  s.push_back({66,
               "📖 Migración 66: Agregando scaleMode a Recipes...",
               {guarded("⚠️ Error en migración 66: ", {add("recipes", "scale_mode")})},
               {},
               Completion::IfAllSucceeded,
               "✅ Migración 66 completada."});
  s.push_back({67,
               "🔗 Migración 67: Agregando massTypeId a Recipes...",
               {guarded("⚠️ Error en migración 67: ", {add("recipes", "mass_type_id")})},
               {},
               Completion::IfAllSucceeded,
               "✅ Migración 67 completada."});
  s.push_back({68,
               "🏢 Migración 68: Agregando businessName a GeneralSettings...",
               {guarded("⚠️ Error en migración 68: ", {add(kGs, "business_name")})},
               {},
               Completion::IfAllSucceeded,
               "✅ Migración 68 completada."});
  s.push_back(
      {69,
       "🍞 Migración 69: Agregando subProductBreakdownJson a ProductionOrderItems...",
       {guarded("⚠️ Error en migración 69: ", {add("production_order_items", "sub_product_breakdown_json")})},
       {},
       Completion::IfAllSucceeded,
       "✅ Migración 69 completada."});
  s.push_back({70,
               "🛡️ Migración 70: Agregando hideClosingIndicator a GeneralSettings...",
               {guarded("⚠️ Error en migración 70: ", {add(kGs, "hide_closing_indicator")})},
               {},
               Completion::IfAllSucceeded,
               "✅ Migración 70 completada."});
  s.push_back({71,
               "📜 Migración 71: Agregando historial de reporte a PayrollPeriods...",
               {guarded("⚠️ Error en migración 71: ",
                        {add("payroll_periods", "report_json"), add("payroll_periods", "email_status"),
                         add("payroll_periods", "email_sent_at"), add("payroll_periods", "email_error"),
                         add("payroll_periods", "print_status"), add("payroll_periods", "printed_at")})},
               {},
               Completion::IfAllSucceeded,
               "✅ Migración 71 completada."});
  // This fill tests another column rather than NULL: rows whose first setup is complete get status
  // 1, and the others keep the value from the column's definition. onboarding_tour_step is not
  // filled.
  s.push_back(
      {72,
       "🎓 Migración 72: Agregando estado del tutorial a GeneralSettings...",
       {guarded(
           "⚠️ Error en migración 72: ",
           {add(kGs, "onboarding_tour_status"), add(kGs, "onboarding_tour_step"),
            fill(kGs,
                 "UPDATE general_settings_table SET onboarding_tour_status = 1 WHERE is_first_setup_completed = 1")})},
       {},
       Completion::IfAllSucceeded,
       "✅ Migración 72 completada."});
  // Three blocks keep the personal-expense column, the accumulated_invoices table and the settings
  // switch independent of each other. With no completion given, a successful run prints nothing
  // after the start message.
  s.push_back({73,
               "💸 Migración 73: gasto personal y facturas acumuladas...",
               {guarded("⚠️ Migración 73 (isPersonalExpense): ", {add("cash_movements", "is_personal_expense")}),
                guarded("⚠️ Migración 73 (accumulatedInvoices): ", {create("accumulated_invoices")}),
                guarded("⚠️ Migración 73 (personalExpenseEnabled): ", {add(kGs, "personal_expense_enabled")})}});
  s.push_back(
      {74,
       nullptr,
       {guarded("⚠️ Migración 74 (accumulatedInvoiceEnabled): ", {add(kGs, "accumulated_invoice_enabled")})}});
  return s;
}

}  // namespace

// The local static is built on the first call, once even if threads arrive together, and is const
// afterwards. References into it and the pointers find() returns stay valid while the program
// runs.
const std::vector<Step>& all() {
  static const std::vector<Step> steps = build();
  return steps;
}

// A linear scan is enough for 39 entries. find(57) gives the step at index 21 (57 - 36); find(35)
// and find(75) match nothing and give nullptr, which the caller has to test for.
const Step* find(int number) {
  for (const Step& step : all())
    if (step.number == number) return &step;
  return nullptr;
}

}  // namespace migration_steps
