/*
 * Passes customer calls on to the DAO, turning the domain model into a companion for an insert and
 * into a full row for an update. The refusal to delete customer 1 sits in the DAO; this class adds
 * the step that puts that customer back.
 */
#include "data/customers/customer_repository.h"

#include "base/time/time_source.h"
#include "store/engine/app_database.h"
#include "data/customers/customer_dao.h"
#include "store/sale/customers_table.h"

// Only a reference is kept, so the repository must not outlive the DAO it gets from the database.
CustomerRepository::CustomerRepository(AppDatabase& db) : dao_(db.member<CustomerDao>()) {}

std::vector<Customer> CustomerRepository::getAllClients() { return dao_.getAllClients(); }

std::optional<Customer> CustomerRepository::getClientById(qint64 id) { return dao_.getClientById(id); }

std::vector<Customer> CustomerRepository::getClientsPaginated(int offset) { return dao_.getClientsPaginated(offset); }

std::vector<Customer> CustomerRepository::searchClientsPaginated(const QString& text, int offset) {
  return dao_.searchClientsPaginated(text, offset);
}

qint64 CustomerRepository::addClient(const CustomerModel& customer) {
  return dao_.insertClient(customer.toCompanion());
}

bool CustomerRepository::updateClient(const CustomerModel& customer) { return dao_.updateClient(customer.toRow()); }

int CustomerRepository::deleteClient(qint64 id) { return dao_.deleteClient(id); }

void CustomerRepository::insertDefaultClient() {
  // An existing customer 1 is left as it is, edits included, so repeated calls change nothing.
  if (dao_.getClientById(CustomerDao::kDefaultCustomerId)) return;
  dao_.insertClient(CustomersCompanion::insert(QStringLiteral("Consumidor final"), QStringLiteral("consumer_final"),
                                               TimeSource::current().localNow(), CustomerDao::kDefaultCustomerId));
}
