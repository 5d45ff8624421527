/*
 * Holds the ordered list of table descriptors that make up the database and finds one of them by
 * its SQL name. The creation sequence walks the list from front to back, creates each table and
 * only then seeds rows, so a table left out here is not created by that path. The name lookup
 * searches the same list, so both functions agree on which tables exist. The list is filled on the
 * first call and shared by later callers, who get pointers they must not delete.
 */
#include "infrastructure/database/schema/all_schema_entities.h"

#include "infrastructure/database/tables/access/permissions_table.h"
#include "infrastructure/database/tables/access/role_permissions_table.h"
#include "infrastructure/database/tables/access/roles_table.h"
#include "infrastructure/database/tables/access/user_permissions_table.h"
#include "infrastructure/database/tables/access/user_roles_table.h"
#include "infrastructure/database/tables/access/users_table.h"
#include "infrastructure/database/tables/backup/auto_backup_settings_table_table.h"
#include "infrastructure/database/tables/billing/billing_settings_table.h"
#include "infrastructure/database/tables/cash/cash_movements_table.h"
#include "infrastructure/database/tables/cash/fiscal_closure_details_table.h"
#include "infrastructure/database/tables/cash/fiscal_closures_table.h"
#include "infrastructure/database/tables/catalog/categories_table.h"
#include "infrastructure/database/tables/catalog/products_table.h"
#include "infrastructure/database/tables/closing/closing_settings_table_table.h"
#include "infrastructure/database/tables/credits/accumulated_invoices_table.h"
#include "infrastructure/database/tables/credits/credit_payments_table.h"
#include "infrastructure/database/tables/employees/employee_movements_table.h"
#include "infrastructure/database/tables/employees/employees_table.h"
#include "infrastructure/database/tables/employees/payroll_periods_table.h"
#include "infrastructure/database/tables/general_settings/general_settings_table_table.h"
#include "infrastructure/database/tables/inventory/stock_movements_table.h"
#include "infrastructure/database/tables/production/production_calibrations_table.h"
#include "infrastructure/database/tables/production/production_order_items_table.h"
#include "infrastructure/database/tables/production/production_orders_table.h"
#include "infrastructure/database/tables/production/recipes_table.h"
#include "infrastructure/database/tables/sales/customers_table.h"
#include "infrastructure/database/tables/sales/invoice_items_table.h"
#include "infrastructure/database/tables/sales/invoices_table.h"
#include "infrastructure/database/tables/sales/payment_methods_table.h"
#include "infrastructure/database/tables/sales/payments_table.h"
#include "infrastructure/database/tables/workshifts/work_shift_details_table.h"
#include "infrastructure/database/tables/workshifts/work_shifts_table.h"

// A new table needs its header included above and one entry here. The function-local static is
// initialised once even if several threads make the first call, and the returned reference stays
// valid until static objects are destroyed at exit. The 32 entries include five that the backup's
// own list of 27 does not have: the automatic backup settings and the production calibrations,
// orders, order items and recipes.
const std::vector<const TableDescriptor*>& allSchemaEntities() {
  // Referenced tables are not always created first; SQLite resolves references
  // when rows are written, so only this order matters for the file's layout.
  static const std::vector<const TableDescriptor*> tables{
      &ProductsTable::descriptor(),
      &CategoriesTable::descriptor(),
      &CustomersTable::descriptor(),
      &FiscalClosuresTable::descriptor(),
      &UsersTable::descriptor(),
      &WorkShiftsTable::descriptor(),
      &InvoicesTable::descriptor(),
      &InvoiceItemsTable::descriptor(),
      &FiscalClosureDetailsTable::descriptor(),
      &PaymentMethodsTable::descriptor(),
      &PaymentsTable::descriptor(),
      &CashMovementsTable::descriptor(),
      &BillingSettingsTable::descriptor(),
      &ClosingSettingsTableTable::descriptor(),
      &GeneralSettingsTableTable::descriptor(),
      &RolesTable::descriptor(),
      &PermissionsTable::descriptor(),
      &UserRolesTable::descriptor(),
      &RolePermissionsTable::descriptor(),
      &UserPermissionsTable::descriptor(),
      &EmployeesTable::descriptor(),
      &PayrollPeriodsTable::descriptor(),
      &EmployeeMovementsTable::descriptor(),
      &WorkShiftDetailsTable::descriptor(),
      &CreditPaymentsTable::descriptor(),
      &StockMovementsTable::descriptor(),
      &AutoBackupSettingsTableTable::descriptor(),
      &ProductionCalibrationsTable::descriptor(),
      &ProductionOrdersTable::descriptor(),
      &ProductionOrderItemsTable::descriptor(),
      &RecipesTable::descriptor(),
      &AccumulatedInvoicesTable::descriptor(),
  };
  return tables;
}

// A linear scan that compares names by QString equality, so letter case counts here even though
// SQLite ignores it in table names. The argument is the SQL name, such as closing_settings_table,
// not the backup key closing_settings.
const TableDescriptor* schemaTable(const QString& sqlName) {
  for (const TableDescriptor* table : allSchemaEntities())
    if (table->actualTableName() == sqlName) return table;
  // No match is reported as null, not as an error, so callers must test the result before using
  // it.
  return nullptr;
}
