#include "state/receivables/receivables_reads.h"

#include "data/sale/invoice_repository.h"
#include "state/receivables/debt_payment.h"
#include "state/shell/app_database_provider.h"
#include "store/engine/app_database.h"
#include "store/engine/watch.h"

namespace receivables {

std::shared_ptr<Watch<std::vector<DebtorTotals>>> watchDebtorTotals(Ref ref) {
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
  auto reading =
      ref.read(appDatabaseProvider).run([customerId](AppDatabase& d) { return creditPaymentsOf(d, customerId); });
  std::vector<CreditPayment> rows = co_await std::move(reading);
  co_return rows;
}

QCoro::Task<std::optional<InvoiceModel>> readInvoice(Ref ref, qint64 invoiceId) {
  auto reading = ref.read(appDatabaseProvider).run([invoiceId](AppDatabase& d) {
    return InvoiceRepository(d).getInvoiceById(invoiceId);
  });
  std::optional<InvoiceModel> invoice = co_await std::move(reading);
  co_return invoice;
}

}  // namespace receivables
