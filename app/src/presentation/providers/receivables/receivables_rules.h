#pragma once
// The receivables' figures, computed from the held invoice list only. An
// invoice is receivable while it is a credit sale with status "active"; a
// voided credit sale is in no group and cannot be paid.
//
//   const QList<DebtorSummary> debtors = groupDebtors(invoices, DebtGroup::active, customers);
//   const QList<DebtorSummary> shown = filterDebtors(debtors, search);

#include "domain/models/customer_model.h"
#include "domain/models/invoice_model.h"

#include <QList>
#include <QString>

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
// Those whose lower-cased name contains the lower-cased search.
QList<DebtorSummary> filterDebtors(const QList<DebtorSummary>& debtors, const QString& search);

// A customer's invoices still owed: receivable with a balance above 0, in list order.
QList<InvoiceModel> pendingInvoicesOf(const QList<InvoiceModel>& invoices, qint64 customerId);

// "₡" and two decimals without thousands separator: "₡12500.00".
QString colonAmount(double amount);
// "1 factura", otherwise the count and " facturas".
QString invoiceCountText(int count);
// The first letter in capitals, "?" for an empty name.
QString avatarLetter(const QString& name);

}  // namespace receivables
