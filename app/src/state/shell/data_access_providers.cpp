/*
 * Publishes one provider per repository, each giving a DataAccess handle through which callers run
 * work on that repository. All the handles are built over the database that appDatabaseProvider
 * supplies, so they share one file and one opening. Creating a handle does not open that file by
 * itself, because the opening waits for the first unit of work. The customer provider differs from
 * the rest: it also queues a unit of its own while it is being built.
 */
#include "state/shell/data_access_providers.h"

#include "base/async/detach.h"
#include "base/state/provider_container.h"
#include "data/catalog/categories_repository.h"
#include "data/receivables/credit_payment_repository.h"
#include "data/register/accumulated_invoice_repository.h"
#include "data/register/cash_movement_repository.h"
#include "data/customers/customer_repository.h"
#include "data/register/fiscal_closure_repository.h"
#include "data/sale/invoice_item_repository.h"
#include "data/sale/invoice_repository.h"
#include "data/sale/payment_method_repository.h"
#include "data/sale/payment_repository.h"
#include "data/catalog/product_repository.h"
#include "data/inventory/stock_movements_repository.h"
#include "data/register/work_shift_repository.h"
#include "state/shell/app_database_provider.h"
#include "store/engine/app_database.h"

namespace {

// Serves directly as the factory of the plain providers: naming over<T> without calling it passes
// the function, and the container supplies ref when it builds the value. Reading the database
// through ref, not through createAppDatabase(), is what keeps the handles on the same instance.
template <class T>
DataAccess<T> over(Ref& ref) {
  return DataAccess<T>(ref.read(appDatabaseProvider));
}

}  // namespace

// A const at namespace scope is private to its source file unless an extern declaration comes
// first, so a provider added here also needs one in the header.
const Provider<DataAccess<CategoriesRepository>> categoriesRepositoryProvider("categoriesRepositoryProvider",
                                                                              over<CategoriesRepository>);

const Provider<DataAccess<InvoiceRepository>> invoiceRepositoryProvider("invoiceRepositoryProvider",
                                                                        over<InvoiceRepository>);
const Provider<DataAccess<InvoiceItemRepository>> invoiceItemRepositoryProvider("invoiceItemRepositoryProvider",
                                                                                over<InvoiceItemRepository>);
const Provider<DataAccess<PaymentRepository>> paymentRepositoryProvider("paymentRepositoryProvider",
                                                                        over<PaymentRepository>);
const Provider<DataAccess<PaymentMethodRepository>> paymentMethodRepositoryProvider("paymentMethodRepositoryProvider",
                                                                                    over<PaymentMethodRepository>);
const Provider<DataAccess<ProductRepository>> productRepositoryProvider("productRepositoryProvider",
                                                                        over<ProductRepository>);
const Provider<DataAccess<StockMovementsRepository>> stockMovementsRepositoryProvider(
    "stockMovementsRepositoryProvider", over<StockMovementsRepository>);
// Needs a lambda because building this handle also makes sure the default client is requested. If
// no other work has run yet, this insert is the first unit and therefore triggers the opening of
// the database file.
const Provider<DataAccess<CustomerRepository>> customerRepositoryProvider("customerRepositoryProvider", [](Ref& ref) {
  DataAccess<CustomerRepository> handle = over<CustomerRepository>(ref);
  // A factory returns a plain value and cannot await, so the insert is detached and the handle is
  // returned without waiting for it. Code that gets the handle must not assume that the insert has
  // finished or succeeded; the text names the task for detach.
  detach(handle.run([](CustomerRepository& r) { r.insertDefaultClient(); }),
         QStringLiteral("CustomerRepository::insertDefaultClient"));
  return handle;
});
const Provider<DataAccess<FiscalClosureRepository>> fiscalClosureRepositoryProvider("fiscalClosureRepositoryProvider",
                                                                                    over<FiscalClosureRepository>);
// FiscalClosureDetailRepository has no include bearing its name; the type arrives through another
// header, so check this line before removing an include.
const Provider<DataAccess<FiscalClosureDetailRepository>> fiscalClosureDetailRepositoryProvider(
    "fiscalClosureDetailRepositoryProvider", over<FiscalClosureDetailRepository>);
const Provider<DataAccess<CashMovementRepository>> cashMovementRepositoryProvider("cashMovementRepositoryProvider",
                                                                                  over<CashMovementRepository>);
const Provider<DataAccess<WorkShiftRepository>> workShiftRepositoryProvider("workShiftRepositoryProvider",
                                                                            over<WorkShiftRepository>);
const Provider<DataAccess<AccumulatedInvoiceRepository>> accumulatedInvoiceRepositoryProvider(
    "accumulatedInvoiceRepositoryProvider", over<AccumulatedInvoiceRepository>);
// Like the other plain entries, it does no database work until a caller runs a unit on the handle.
const Provider<DataAccess<CreditPaymentRepository>> creditPaymentRepositoryProvider("creditPaymentRepositoryProvider",
                                                                                    over<CreditPaymentRepository>);
