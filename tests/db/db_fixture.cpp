/*
 * Supplies the schema for the database tests and the migration strategy that creates it.
 * standInTables() puts the SQL generated from the table descriptors first and adds hand-written
 * tables reduced to a few columns. creating() wraps such a list in an onCreate callback, which the
 * Migrator runs statement by statement in list order.
 */
#include "db_fixture.h"

#include "store/access/roles_table.h"
#include "sample_table.h"

namespace db_test {

QStringList standInTables() {
  // Tables that others refer to stand earlier in the list, such as roles before links and invoices
  // before payments. The hand-written statements have no IF NOT EXISTS, so a second run on the
  // same file would fail at fiscal_closures.
  return {
      RolesTable::descriptor().createTableSql(),
      SamplesTable::descriptor().createTableSql(),
      LinksTable::descriptor().createTableSql(),
      QStringLiteral("CREATE TABLE fiscal_closures (id INTEGER PRIMARY KEY AUTOINCREMENT, status TEXT NOT NULL)"),
      QStringLiteral("CREATE TABLE payment_methods (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL)"),
      QStringLiteral("CREATE TABLE invoices (id INTEGER PRIMARY KEY AUTOINCREMENT, is_synced INTEGER NOT NULL "
                     "DEFAULT 0, fiscal_close_id INTEGER REFERENCES fiscal_closures (id), work_shift_id INTEGER, "
                     "customer_id INTEGER, date INTEGER NOT NULL DEFAULT 0)"),
      QStringLiteral("CREATE TABLE invoice_items (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_id INTEGER NOT NULL "
                     "REFERENCES invoices(id) ON DELETE CASCADE, product_id INTEGER NOT NULL)"),
      QStringLiteral("CREATE TABLE payments (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_id INTEGER NOT NULL "
                     "REFERENCES invoices (id) ON DELETE CASCADE, method_id INTEGER REFERENCES payment_methods (id) "
                     "ON DELETE SET NULL, date INTEGER NOT NULL DEFAULT 0)"),
      QStringLiteral("CREATE TABLE cash_movements (id INTEGER PRIMARY KEY AUTOINCREMENT, closure_id INTEGER, "
                     "work_shift_id INTEGER)"),
      QStringLiteral("CREATE TABLE work_shifts (id INTEGER PRIMARY KEY AUTOINCREMENT, fiscal_closure_id INTEGER)"),
      QStringLiteral("CREATE TABLE credit_payments (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_id INTEGER)"),
      QStringLiteral("CREATE TABLE stock_movements (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER)"),
  };
}

MigrationStrategy creating(QStringList statements, int* runs) {
  MigrationStrategy s;
  // The list is copied into the callback, but `runs` stays a bare pointer and must outlive the
  // strategy.
  s.onCreate = [statements, runs](Migrator& m) {
    // Counted before the statements run, so a creation that fails halfway counts too.
    if (runs) ++*runs;
    for (const QString& sql : statements) m.execute(sql);
  };
  return s;
}

}  // namespace db_test
