#pragma once
// Data access of `customers`. Worker side: call only inside a unit of work.

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

class AppDatabase;
struct Customer;
struct CustomersCompanion;

class CustomerDao {
public:
  static constexpr int kPageSize = 50;
  // Customer 1 ("Consumidor final") is never deleted.
  static constexpr qint64 kDefaultCustomerId = 1;

  explicit CustomerDao(AppDatabase& db) : db_(db) {}

  std::vector<Customer> getAllClients();
  std::optional<Customer> getClientById(qint64 id);
  // By name ascending, 50 rows from `offset`.
  std::vector<Customer> getClientsPaginated(int offset);
  // The customers whose name, e-mail or phone, lower-cased (every script,
  // not only ASCII), contains `text` lower-cased; by name, 50 rows from
  // `offset`. "%" and "_" in the text match only themselves.
  std::vector<Customer> searchClientsPaginated(const QString& text, int offset);
  // With the id present the row takes that id.
  qint64 insertClient(const CustomersCompanion& customer);
  // Every column of the row with the same id; false when there is none.
  bool updateClient(const Customer& customer);
  // 0 for customer 1 without touching the database.
  int deleteClient(qint64 id);

private:
  // Registers unicode_lower() on the current connection (once per connection).
  void ensureUnicodeLower();

  AppDatabase& db_;
  void* lowerRegisteredOn_ = nullptr;
};
