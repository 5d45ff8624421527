/*
 * Opens live watches and starts single reads of customers' debts for the UI. The watch functions
 * hand a query to AppDatabase together with the names of the tables it depends on, and the query
 * runs again when one of those is written. The read functions are coroutines that await one
 * repository call and return its result, with a failure thrown to the awaiting caller.
 */
#include "state/receivables/receivables_reads.h"

#include "data/receivables/credit_payment_repository.h"
#include "data/sale/invoice_repository.h"
#include "state/receivables/debt_payment.h"
#include "state/shell/app_database_provider.h"
#include "state/shell/data_access_providers.h"
#include "store/engine/app_database.h"
#include "store/engine/watch.h"

namespace receivables {

std::shared_ptr<Watch<std::vector<DebtorTotals>>> watchDebtorTotals(Ref ref) {
  // The table names must cover whatever debtorTotals reads; a write to an unlisted table would not
  // refresh the totals.
  return ref.read(appDatabaseProvider)
      .watch<std::vector<DebtorTotals>>({QStringLiteral("invoices"), QStringLiteral("customers")},
                                        [](AppDatabase& d) { return debtorTotals(d); });
}

std::shared_ptr<Watch<std::vector<InvoiceModel>>> watchPendingInvoices(Ref ref, qint64 customerId) {
  return ref.read(appDatabaseProvider)
      .watch<std::vector<InvoiceModel>>({QStringLiteral("invoices")},
                                        [customerId](AppDatabase& d) { return pendingInvoicesFor(d, customerId); });
}

QCoro::Task<std::vector<CreditPayment>> readCreditPayments(Ref ref, qint64 customerId) {
  auto reading = ref.read(creditPaymentRepositoryProvider).run([customerId](CreditPaymentRepository& payments) {
    return payments.getByCustomerNewestFirst(customerId);
  });
  std::vector<CreditPayment> rows = co_await std::move(reading);
  co_return rows;
}

QCoro::Task<std::optional<InvoiceModel>> readInvoice(Ref ref, qint64 invoiceId) {
  auto reading = ref.read(invoiceRepositoryProvider).run([invoiceId](InvoiceRepository& r) {
    return r.getInvoiceById(invoiceId);
  });
  std::optional<InvoiceModel> invoice = co_await std::move(reading);
  co_return invoice;
}

}  // namespace receivables
