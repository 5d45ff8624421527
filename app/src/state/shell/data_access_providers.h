#pragma once
// The shared repositories of the sales, catalogue and cash tables.
// Each provider gives a DataAccess<T> handle over the database of
// appDatabaseProvider; the object itself lives on the database's worker
// (one per database) and is reached inside a unit of work:
//
//   auto& methods = ref.read(paymentMethodRepositoryProvider);
//   const auto list = co_await methods.run([](PaymentMethodRepository& r) { return r.getAllMethods(); });
//   const qint64 id = co_await ref.read(invoiceRepositoryProvider).transaction(
//       [invoice, entries](InvoiceRepository& r) { return r.addInvoice(invoice, entries); });
//
// A unit that spans tables runs over the database of appDatabaseProvider and
// takes each table's repository there:
//   co_await ref.read(appDatabaseProvider).transaction([row](AppDatabase& d) {
//     d.member<InvoiceRepository>().payDownCreditBalance(...);
//     d.member<CreditPaymentRepository>().add(...);
//   });
// The watch queries are set up on the UI thread over that database too:
//   InvoiceRepository::watchInvoicesByClosure(ref.read(appDatabaseProvider), closureId).

#include "base/state/provider.h"

class AppDatabase;

class AccumulatedInvoiceRepository;
class CashMovementRepository;
class CategoriesRepository;
class CreditPaymentRepository;
class CustomerRepository;
class FiscalClosureDetailRepository;
class FiscalClosureRepository;
class InvoiceItemRepository;
class InvoiceRepository;
class PaymentMethodRepository;
class PaymentRepository;
class ProductRepository;
class StockMovementsRepository;
class WorkShiftRepository;

// UI-side handle of a worker-side repository T (constructed with the
// database, one per database). Capture by value into the callables.
template <class T>
class DataAccess {
public:
  explicit DataAccess(AppDatabase& db) : db_(&db) {}

  AppDatabase& database() const { return *db_; }

  // Runs `f(T&)` as one unit of work. (Db keeps the database a dependent
  // type, so this header needs only its declaration; callers include
  // app_database.h.)
  template <class F, class Db = AppDatabase>
  auto run(F f) const {
    return static_cast<Db*>(db_)->run([f = std::move(f)](Db& d) { return f(d.template member<T>()); });
  }
  // Runs `f(T&)` inside a transaction (joined when one is running).
  template <class F, class Db = AppDatabase>
  auto transaction(F f) const {
    return static_cast<Db*>(db_)->transaction([f = std::move(f)](Db& d) { return f(d.template member<T>()); });
  }

private:
  AppDatabase* db_;
};

extern const Provider<DataAccess<InvoiceRepository>> invoiceRepositoryProvider;
extern const Provider<DataAccess<InvoiceItemRepository>> invoiceItemRepositoryProvider;
extern const Provider<DataAccess<PaymentRepository>> paymentRepositoryProvider;
extern const Provider<DataAccess<PaymentMethodRepository>> paymentMethodRepositoryProvider;
extern const Provider<DataAccess<ProductRepository>> productRepositoryProvider;
extern const Provider<DataAccess<CategoriesRepository>> categoriesRepositoryProvider;
extern const Provider<DataAccess<StockMovementsRepository>> stockMovementsRepositoryProvider;
// Creating it also restores customer 1 when missing, without waiting.
extern const Provider<DataAccess<CustomerRepository>> customerRepositoryProvider;
extern const Provider<DataAccess<FiscalClosureRepository>> fiscalClosureRepositoryProvider;
extern const Provider<DataAccess<FiscalClosureDetailRepository>> fiscalClosureDetailRepositoryProvider;
extern const Provider<DataAccess<CashMovementRepository>> cashMovementRepositoryProvider;
extern const Provider<DataAccess<WorkShiftRepository>> workShiftRepositoryProvider;
extern const Provider<DataAccess<AccumulatedInvoiceRepository>> accumulatedInvoiceRepositoryProvider;
extern const Provider<DataAccess<CreditPaymentRepository>> creditPaymentRepositoryProvider;
