/*
 * Loads customers in pages for pickers, reads them all at once for the customers page, and runs
 * each write inside a FutureNotifier that callers can await. In the paged list, loadMore does the
 * reading while refresh and search move it back to the start through restart. `generation_` tells
 * a page that is still wanted from an outdated one, and `reloadPending_` hands the next load to
 * the one already running. The await functions wait on the holder's `changed` signal and turn its
 * final state into a value or an exception.
 */
#include "state/customers/customer_providers.h"

#include "base/async/detach.h"
#include "base/state/provider_container.h"
#include "store/engine/app_database.h"
#include "store/sale/customers_table.h"
#include "data/customers/customer_repository.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QTimer>
#include <stdexcept>

PaginatedCustomersNotifier::PaginatedCustomersNotifier(DataAccess<CustomerRepository> repository)
    : Notifier(AsyncValue<CustomerList>::loading()), repository_(repository) {
  scheduleLoad();
}

// The load starts from the event loop, so the constructor or refresh finishes first. The QPointer
// covers a notifier destroyed before the timer fires.
void PaginatedCustomersNotifier::scheduleLoad() {
  QPointer<PaginatedCustomersNotifier> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) detach(self->loadMore(), QStringLiteral("PaginatedCustomersNotifier::loadMore"));
  });
}

QCoro::Task<void> PaginatedCustomersNotifier::loadMore() {
  // One page at a time: a second call during a read would ask for the same offset and append its
  // rows twice.
  if (loading_ || !hasMore_) co_return;
  QPointer<PaginatedCustomersNotifier> self(this);
  loading_ = true;
  // Query and offset are copied because search or refresh may change the members while the read is
  // waiting.
  const quint64 generation = generation_;
  const QString query = query_;
  const int offset = offset_;
  std::vector<Customer> page;
  std::optional<AsyncError> failure;
  try {
    auto read = repository_.run([query, offset](CustomerRepository& r) {
      return query.isEmpty() ? r.getClientsPaginated(offset) : r.searchClientsPaginated(query, offset);
    });
    page = co_await std::move(read);
  } catch (...) {
    failure = AsyncError::current();
  }
  // The notifier may have been destroyed during the read, so no member is touched before this
  // test.
  if (!self) co_return;
  // Must be cleared before the reload below, since loadMore returns at once while it is set.
  loading_ = false;
  if (generation != generation_) {
    // A refresh or a new search came meanwhile: this page belongs to neither.
    if (reloadPending_) {
      reloadPending_ = false;
      // The restart left the load to this call, which now reads the first page with the current
      // query.
      auto again = loadMore();
      co_await std::move(again);
    }
    co_return;
  }
  if (failure) {
    // Offset, `hasMore_` and the rows stay as they were, so the next call tries the same page
    // again. A failure of an outdated read never gets here, as the generation test comes first.
    setState(AsyncValue<CustomerList>::error(*failure));
    co_return;
  }
  // A short page is the last: 120 customers come as 50, 50 and 20. With exactly 100, a third,
  // empty read is what ends the list.
  if (page.size() < std::size_t(kPageSize)) hasMore_ = false;
  // First page of a search. It replaces the old rows even when empty, so a search without matches
  // publishes an empty list.
  if (replaceOnNextPage_) {
    replaceOnNextPage_ = false;
    loaded_.clear();
    for (const Customer& row : page) loaded_.append(CustomerModel::fromRow(row));
    offset_ = int(page.size());
    setState(AsyncValue<CustomerList>::data(loaded_));
    co_return;
  }
  if (!page.empty()) {
    offset_ += int(page.size());
    for (const Customer& row : page) loaded_.append(CustomerModel::fromRow(row));
    setState(AsyncValue<CustomerList>::data(loaded_));
  } else if (loaded_.isEmpty()) {
    // With no customers at all the state still has to leave loading; when rows are already held,
    // an empty page publishes nothing.
    setState(AsyncValue<CustomerList>::data({}));
  }
}

// Moves the position back to the start but keeps the rows, leaving refresh and search to decide
// what happens to them. A read in progress cannot be stopped, so it is outdated through the
// generation and asked to load again when it ends.
void PaginatedCustomersNotifier::restart() {
  ++generation_;
  offset_ = 0;
  hasMore_ = true;
  if (loading_) reloadPending_ = true;
}

void PaginatedCustomersNotifier::refresh() {
  restart();
  // The list is emptied right here, so a replacement still due from an earlier search is no longer
  // needed. The query stays, and the refresh reloads that same search.
  replaceOnNextPage_ = false;
  loaded_.clear();
  setState(AsyncValue<CustomerList>::loading());
  if (!reloadPending_) scheduleLoad();
}

void PaginatedCustomersNotifier::search(const QString& text) {
  const QString query = text.trimmed().toLower();
  // Compared after trimming and lower-casing, so " Ana " after "ana" starts no new read.
  if (query == query_) return;
  query_ = query;
  restart();
  // The current list stays on show until the first page of the search arrives.
  replaceOnNextPage_ = true;
  if (!reloadPending_) detach(loadMore(), QStringLiteral("PaginatedCustomersNotifier::search"));
}

const Provider<PaginatedCustomersNotifier> paginatedCustomersProvider("paginatedCustomersProvider", [](Ref& ref) {
  return std::make_unique<PaginatedCustomersNotifier>(ref.read(customerRepositoryProvider));
});

namespace {

QCoro::Task<qint64> insertCustomer(DataAccess<CustomerRepository> repository, CustomerModel customer) {
  auto insert = repository.run([customer](CustomerRepository& r) { return r.addClient(customer); });
  const qint64 id = co_await std::move(insert);
  co_return id;
}

}  // namespace

const ProviderFamily<FutureNotifier<qint64>, CustomerModel> addCustomerProvider(
    "addCustomerProvider", [](Ref& ref, const CustomerModel& customer) {
      // Creating the holder starts the insert, so reading this provider is what performs the
      // write.
      return std::make_unique<FutureNotifier<qint64>>(insertCustomer(ref.read(customerRepositoryProvider), customer));
    });

QCoro::Task<qint64> awaitAddCustomer(Ref ref, CustomerModel customer) {
  FutureNotifier<qint64>* future = &ref.read(addCustomerProvider(customer));
  // Watches the holder across the waits: it can be destroyed while this coroutine is suspended,
  // and the loop then ends with a null guard.
  QPointer<FutureNotifier<qint64>> guard(future);
  while (guard && guard->state().isLoading()) co_await qCoro(guard.data(), &NotifierBase::changed);
  if (!guard) throw std::runtime_error("addCustomerProvider went away");
  const qint64 id = guard->state().value();
  co_return id;
}

namespace {

QCoro::Task<CustomerList> readAllCustomers(DataAccess<CustomerRepository> repository) {
  auto read = repository.run([](CustomerRepository& r) { return r.getAllClients(); });
  const std::vector<Customer> rows = co_await std::move(read);
  CustomerList out;
  for (const Customer& row : rows) out.append(CustomerModel::fromRow(row));
  co_return out;
}

QCoro::Task<bool> replaceCustomer(DataAccess<CustomerRepository> repository, CustomerModel customer) {
  auto write = repository.run([customer](CustomerRepository& r) { return r.updateClient(customer); });
  const bool replaced = co_await std::move(write);
  co_return replaced;
}

QCoro::Task<int> removeCustomer(DataAccess<CustomerRepository> repository, qint64 id) {
  auto write = repository.run([id](CustomerRepository& r) { return r.deleteClient(id); });
  const int deleted = co_await std::move(write);
  co_return deleted;
}

// The value of a write's holder once it is done; the holder is dropped after.
template <class T>
QCoro::Task<T> awaitOnce(Ref ref, const ProviderKey<FutureNotifier<T>>* provider) {
  QPointer<FutureNotifier<T>> guard(&ref.read(*provider));
  while (guard && guard->state().isLoading()) co_await qCoro(guard.data(), &NotifierBase::changed);
  if (!guard) throw std::runtime_error("the write's holder went away");
  // Copied out first, because invalidating may destroy the holder that owns the state.
  const AsyncValue<T> result = guard->state();
  ref.invalidate(*provider);
  if (const AsyncError* error = result.errorOrNull()) {
    // Keeps the original exception type for the caller when there is one; otherwise the message
    // alone is thrown as a runtime_error.
    if (error->exception) std::rethrow_exception(error->exception);
    throw std::runtime_error(error->message.toStdString());
  }
  // Neither loading nor failed by now, so a value is present.
  const T value = *result.valueOrNull();
  co_return value;
}

}  // namespace

const Provider<FutureNotifier<CustomerList>> customersProvider("customersProvider", [](Ref& ref) {
  return std::make_unique<FutureNotifier<CustomerList>>(readAllCustomers(ref.read(customerRepositoryProvider)));
});

const ProviderFamily<FutureNotifier<bool>, CustomerModel> updateCustomerProvider(
    "updateCustomerProvider", [](Ref& ref, const CustomerModel& customer) {
      return std::make_unique<FutureNotifier<bool>>(replaceCustomer(ref.read(customerRepositoryProvider), customer));
    });

const ProviderFamily<FutureNotifier<int>, qint64> deleteCustomerProvider(
    "deleteCustomerProvider", [](Ref& ref, const qint64& id) {
      return std::make_unique<FutureNotifier<int>>(removeCustomer(ref.read(customerRepositoryProvider), id));
    });

QCoro::Task<bool> awaitUpdateCustomer(Ref ref, CustomerModel customer) {
  auto wait = awaitOnce<bool>(ref, &updateCustomerProvider(customer));
  const bool replaced = co_await std::move(wait);
  co_return replaced;
}

QCoro::Task<int> awaitDeleteCustomer(Ref ref, qint64 id) {
  auto wait = awaitOnce<int>(ref, &deleteCustomerProvider(id));
  const int deleted = co_await std::move(wait);
  co_return deleted;
}
