#pragma once
// What the receivables screens read, each as one unit of work or one watch
// over the app's database (UI thread).
//
//   watch_ = receivables::watchDebtorTotals(ref);
//   watch_->setListener([this](const std::vector<DebtorTotals>& totals) { show(totals); });
//   auto reading = receivables::readCreditPayments(ref, customerId);
//   const std::vector<CreditPayment> paid = co_await std::move(reading);

#include "base/state/provider_container.h"
#include "domain/sale/invoice_model.h"
#include "state/receivables/receivables_rules.h"
#include "store/receivables/credit_payments_table.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <vector>

template <class T>
class Watch;

namespace receivables {

// debtorTotals, again after every committed write to the invoices (a sale, a
// void, a payment) or to the customers, whose stored names the sums carry.
std::shared_ptr<Watch<std::vector<DebtorTotals>>> watchDebtorTotals(Ref ref);
// pendingInvoicesFor the customer, again after every committed write to the invoices.
std::shared_ptr<Watch<std::vector<InvoiceModel>>> watchPendingInvoices(Ref ref, qint64 customerId);
// Every credit payment of the customer, newest date first.
QCoro::Task<std::vector<CreditPayment>> readCreditPayments(Ref ref, qint64 customerId);
// The stored invoice with that id, or none.
QCoro::Task<std::optional<InvoiceModel>> readInvoice(Ref ref, qint64 invoiceId);

}  // namespace receivables
