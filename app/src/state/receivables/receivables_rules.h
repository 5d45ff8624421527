#pragma once
// The receivables' figures. An invoice is receivable while it is a credit
// sale with status "active"; a voided credit sale is in no group and cannot
// be paid. The screens sum them in the database (debtorTotals) so that no
// invoice they do not show is read; groupDebtors gives the same figures from
// a list of invoices.
//
//   const auto totals = co_await db.run([](AppDatabase& d) { return debtorTotals(d); });
//   const QList<DebtorSummary> debtors = nameDebtors(totals, DebtGroup::active, customers);
//   const QList<DebtorSummary> shown = filterDebtors(debtors, search);

#include "base/text/avatar_letter.h"
#include "domain/customers/customer_model.h"
#include "domain/sale/invoice_model.h"

#include <QList>
#include <QString>
#include <vector>

class AppDatabase;

namespace receivables {

enum class DebtGroup { active = 0, finished = 1 };

struct DebtorSummary {
  qint64 customerId = 0;
  QString name;
  double amount = 0;  // open balances (active) or invoice totals (finished)
  int invoiceCount = 0;

  friend bool operator==(const DebtorSummary&, const DebtorSummary&) = default;
};

inline const QString kUnnamedDebtor = QStringLiteral("Cliente sin nombre registrado");

bool isReceivable(const InvoiceModel& invoice);

// The debtors of `group` in the order their first invoice appears. A name is
// the invoice's customer name when not blank, else the first customer with
// that id in `customers` (none while they are not loaded), else kUnnamedDebtor.
QList<DebtorSummary> groupDebtors(const QList<InvoiceModel>& invoices, DebtGroup group,
                                  const QList<CustomerModel>* customers);
// One customer's receivable invoices of one group, summed: the balances
// (active) or totals (finished), their count, and the id of the first one.
struct DebtorTotals {
  qint64 customerId = 0;
  DebtGroup group = DebtGroup::active;
  double amount = 0;
  int invoiceCount = 0;
  qint64 firstInvoiceId = 0;
  // The customer's stored name, as an invoice read with its customer carries
  // it; null when the customer is gone.
  QString storedName;

  friend bool operator==(const DebtorTotals&, const DebtorTotals&) = default;
};
// Worker side: every customer's totals in both groups, ordered by first invoice.
std::vector<DebtorTotals> debtorTotals(AppDatabase& db);
// The debtors of `group` from the totals, named as groupDebtors names them
// when each invoice carries its customer's stored name: a shop with more
// customers than the loaded page still sees every debtor's name.
QList<DebtorSummary> nameDebtors(const std::vector<DebtorTotals>& totals, DebtGroup group,
                                 const QList<CustomerModel>* customers);
// Worker side: a customer's invoices still owed, in stored order.
std::vector<InvoiceModel> pendingInvoicesFor(AppDatabase& db, qint64 customerId);

// Those whose lower-cased name contains the lower-cased search.
QList<DebtorSummary> filterDebtors(const QList<DebtorSummary>& debtors, const QString& search);

// A customer's invoices still owed: receivable with a balance above 0, in list order.
QList<InvoiceModel> pendingInvoicesOf(const QList<InvoiceModel>& invoices, qint64 customerId);

// "₡" and two decimals without thousands separator: "₡12500.00".
QString colonAmount(double amount);
// "1 factura", otherwise the count and " facturas".
QString invoiceCountText(int count);
using ::avatarLetter;

}  // namespace receivables
