#pragma once
// The customers for the screens: every customer for the customers page, the
// list loaded page by page (50 by name) for the customer picker and the
// receivables, and the three writes (add, update, delete).
//
//   auto& list = ref.read(paginatedCustomersProvider);
//   list.refresh();                       // loading, then the first page
//   list.search(QStringLiteral("ana"));   // the whole table, page by page
//   const qint64 id = co_await awaitAddCustomer(ref, customer);
//   co_await awaitUpdateCustomer(ref, customer);   // whether a row was replaced
//   ref.invalidate(customersProvider);              // the customers page reloads

#include "base/state/async_notifiers.h"
#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "domain/customers/customer_model.h"
#include "state/shell/data_access_providers.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <functional>
#include <tuple>

using CustomerList = QList<CustomerModel>;

class PaginatedCustomersNotifier : public Notifier<AsyncValue<CustomerList>> {
public:
  static constexpr int kPageSize = 50;

  // Starts in loading and loads the first page right after creation.
  explicit PaginatedCustomersNotifier(DataAccess<CustomerRepository> repository);

  // Appends the next page of the current search (every customer while the
  // search is empty). Does nothing while a page loads or when there is no
  // more. A failure becomes the error state; what was loaded stays.
  QCoro::Task<void> loadMore();
  // Starts over from the first page: publishes loading now, loads after
  // this call returns. A page still arriving from before is dropped.
  void refresh();
  // Lower-cased, trimmed: a non-empty text lists the customers of the whole
  // table whose name, e-mail or phone contains it, page by page. The list
  // held so far stays published until the first page of the new search
  // replaces it (no loading state, so a picker keeps its field).
  void search(const QString& text);

  const QString& query() const { return query_; }
  // True from a search until its first page replaces the list on show.
  bool isSearchPending() const { return replaceOnNextPage_; }
  bool hasMore() const { return hasMore_; }
  bool isLoadingPage() const { return loading_; }

private:
  void restart();
  void scheduleLoad();

  DataAccess<CustomerRepository> repository_;
  QString query_;
  int offset_ = 0;
  bool hasMore_ = true;
  bool loading_ = false;
  bool replaceOnNextPage_ = false;
  bool reloadPending_ = false;
  quint64 generation_ = 0;
  CustomerList loaded_;
};

extern const Provider<PaginatedCustomersNotifier> paginatedCustomersProvider;

// A family key needs an order; every field takes part.
template <>
struct std::less<CustomerModel> {
  bool operator()(const CustomerModel& a, const CustomerModel& b) const {
    return std::tie(a.id, a.name, a.identification, a.phone, a.email, a.address, a.customerType, a.createdAt) <
           std::tie(b.id, b.name, b.identification, b.phone, b.email, b.address, b.customerType, b.createdAt);
  }
};

// Inserts every field of the model, its id included; the value is the id
// the database gives the row. A failed insert is the error state.
extern const ProviderFamily<FutureNotifier<qint64>, CustomerModel> addCustomerProvider;

// Waits for addCustomerProvider(customer): its id, or its failure rethrown.
QCoro::Task<qint64> awaitAddCustomer(Ref ref, CustomerModel customer);

// Every customer in stored order (by id); reloaded when invalidated.
extern const Provider<FutureNotifier<CustomerList>> customersProvider;

// Replaces every column of the row with the model's id; false when there is none.
extern const ProviderFamily<FutureNotifier<bool>, CustomerModel> updateCustomerProvider;
// The rows deleted; customer 1 answers 0 and stays. A customer that invoices
// or credit payments refer to is refused by the database (the error state).
extern const ProviderFamily<FutureNotifier<int>, qint64> deleteCustomerProvider;

// Wait for the write, answer its value or rethrow its failure; the write's
// holder is dropped afterwards, so the same write asked again runs again.
QCoro::Task<bool> awaitUpdateCustomer(Ref ref, CustomerModel customer);
QCoro::Task<int> awaitDeleteCustomer(Ref ref, qint64 id);
