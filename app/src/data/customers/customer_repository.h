#pragma once
// Customers, with the protection of customer 1. Worker side.

#include "domain/customers/customer_model.h"

#include <optional>
#include <vector>

class AppDatabase;
class CustomerDao;

class CustomerRepository {
public:
  explicit CustomerRepository(AppDatabase& db);
  std::vector<Customer> getAllClients();
  std::optional<Customer> getClientById(qint64 id);
  std::vector<Customer> getClientsPaginated(int offset);
  // A page of the customers whose name, e-mail or phone contains `text`.
  std::vector<Customer> searchClientsPaginated(const QString& text, int offset);
  qint64 addClient(const CustomerModel& customer);
  bool updateClient(const CustomerModel& customer);
  int deleteClient(qint64 id);
  // Restores customer 1 "Consumidor final" when it is missing.
  void insertDefaultClient();

private:
  CustomerDao& dao_;
};
