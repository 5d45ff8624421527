/*
 * Holds the list of table descriptors that the schema code works from, and finds a table in it by
 * SQL name. The list is built on first use and shared by reference afterwards. Lookup walks the
 * same list, so a table left out of it can be neither found by name nor restored by the
 * reconciliation at opening.
 */
#include "data/schema/all_schema_entities.h"

#include "store/access/permissions_table.h"
#include "store/access/role_permissions_table.h"
#include "store/access/roles_table.h"
#include "store/access/user_permissions_table.h"
#include "store/access/user_roles_table.h"
#include "store/access/users_table.h"
#include "store/backup/auto_backup_settings_table.h"
#include "store/settings/billing_settings_table.h"
#include "store/register/cash_movements_table.h"
#include "store/register/fiscal_closure_details_table.h"
#include "store/register/fiscal_closures_table.h"
#include "store/catalog/categories_table.h"
#include "store/catalog/products_table.h"
#include "store/register/closing_settings_table.h"
#include "store/register/accumulated_invoices_table.h"
#include "store/receivables/credit_payments_table.h"
#include "store/payroll/employee_movements_table.h"
#include "store/payroll/employees_table.h"
#include "store/payroll/payroll_periods_table.h"
#include "store/settings/general_settings_table.h"
#include "store/inventory/stock_movements_table.h"
#include "store/production/production_calibrations_table.h"
#include "store/production/production_order_items_table.h"
#include "store/production/production_orders_table.h"
#include "store/production/recipes_table.h"
#include "store/sale/customers_table.h"
#include "store/sale/invoice_items_table.h"
#include "store/sale/invoices_table.h"
#include "store/sale/payment_methods_table.h"
#include "store/sale/payments_table.h"
#include "store/register/work_shift_details_table.h"
#include "store/register/work_shifts_table.h"

// A new table must be entered here besides being defined: reconcileSchema creates only what this
// list holds, and an upgrade operation that names an unlisted table throws. An existing file gets
// the added table at its next opening, wherever it stands in the list. C++ initialises the local
// static once, even when two threads make the first call together.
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
      &ClosingSettingsTable::descriptor(),
      &GeneralSettingsTable::descriptor(),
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
      &AutoBackupSettingsTable::descriptor(),
      &ProductionCalibrationsTable::descriptor(),
      &ProductionOrdersTable::descriptor(),
      &ProductionOrderItemsTable::descriptor(),
      &RecipesTable::descriptor(),
      &AccumulatedInvoicesTable::descriptor(),
  };
  // The reference stays valid until the program's statics are destroyed, and callers own neither
  // the list nor the descriptors.
  return tables;
}

// The comparison is exact and case-sensitive, although SQLite itself ignores case in table names:
// "Invoices" does not find a table declared as "invoices".
const TableDescriptor* schemaTable(const QString& sqlName) {
  for (const TableDescriptor* table : allSchemaEntities())
    if (table->actualTableName() == sqlName) return table;
  // What an unknown name means is left to the caller; the upgrade steps turn it into an exception.
  return nullptr;
}
