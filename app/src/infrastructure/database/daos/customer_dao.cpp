/*
 * Reads, pages and writes customers, and keeps the default customer from being deleted.
 */
#include "infrastructure/database/daos/customer_dao.h"

#include "infrastructure/database/database_records.h"
#include "infrastructure/database/tables/sales/customers_table.h"

std::vector<Customer> CustomerDao::getAllClients() { return db_.selectFrom<Customer>().get(); }

std::optional<Customer> CustomerDao::getClientById(qint64 id) {
  return db_.selectFrom<Customer>().where(Where::eq(CustomersTable::id(), id)).getSingleOrNull();
}

// The offset counts rows, not pages: the second page starts at kPageSize.
std::vector<Customer> CustomerDao::getClientsPaginated(int offset) {
  return db_.selectFrom<Customer>().orderBy(CustomersTable::name()).limit(kPageSize, offset).get();
}

qint64 CustomerDao::insertClient(const CustomersCompanion& customer) { return db_.insert(customer); }

bool CustomerDao::updateClient(const Customer& customer) { return db_.replace(customer); }

// The default customer is refused before any SQL runs, and the caller sees only a 0.
int CustomerDao::deleteClient(qint64 id) {
  if (id == kDefaultCustomerId) return 0;
  return db_.deleteWhere<CustomersTable>(Where::eq(CustomersTable::id(), id));
}
