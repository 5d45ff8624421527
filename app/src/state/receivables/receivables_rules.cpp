/*
 * Turns credit invoices into per-customer debts and formats their figures. Two paths lead to a
 * list of debtors: groupDebtors adds up invoices in memory, while debtorTotals takes sums from the
 * repository and nameDebtors then picks one group and fills in the names. Both list debtors by
 * first invoice and fall back to kUnnamedDebtor, so a change to order or naming has to be made on
 * both paths. filterDebtors can then narrow either result by name.
 */
#include "state/receivables/receivables_rules.h"

#include "data/sale/invoice_repository.h"
#include "store/engine/app_database.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace receivables {

bool isReceivable(const InvoiceModel& invoice) { return invoice.isCredit && invoice.status == QLatin1String("active"); }

QList<DebtorSummary> groupDebtors(const QList<InvoiceModel>& invoices, DebtGroup group,
                                  const QList<CustomerModel>* customers) {
  QList<DebtorSummary> out;
  // Maps a customer id to a position in out; a position stays right when append moves the list's
  // storage, where a pointer would not.
  QHash<qint64, qsizetype> at;
  for (const InvoiceModel& inv : invoices) {
    if (!isReceivable(inv)) continue;
    const bool open = inv.balance > 0;
    // A balance of 0 or less makes open false, so the invoice is kept for finished and skipped for
    // active.
    if (open != (group == DebtGroup::active)) continue;
    auto it = at.find(inv.customerId);
    if (it == at.end()) {
      it = at.insert(inv.customerId, out.size());
      out.append(DebtorSummary{inv.customerId, QString(), 0, 0});
    }
    DebtorSummary& d = out[*it];
    d.amount += group == DebtGroup::active ? inv.balance : inv.total;
    // As the invoice list is walked, each invoice names its debtor again.
    QString name;
    if (inv.customerName && !inv.customerName->trimmed().isEmpty()) {
      name = *inv.customerName;
    } else if (customers) {
      for (const CustomerModel& c : *customers) {
        if (c.id == inv.customerId) {
          name = c.name;
          break;
        }
      }
    }
    // Set anew for each invoice, so the last one decides when their names differ.
    d.name = name.isNull() ? kUnnamedDebtor : name;
    ++d.invoiceCount;
  }
  return out;
}

std::vector<DebtorTotals> debtorTotals(AppDatabase& db) {
  std::vector<DebtorTotals> out;
  for (const InvoiceRepository::CustomerCreditTotals& t : db.member<InvoiceRepository>().getCreditTotalsByCustomer()) {
    // A customer with both open and paid invoices gives two rows, one per group.
    if (t.openCount > 0)
      out.push_back(
          DebtorTotals{t.customerId, DebtGroup::active, t.openAmount, int(t.openCount), t.openFirstId, t.storedName});
    if (t.paidCount > 0)
      out.push_back(
          DebtorTotals{t.customerId, DebtGroup::finished, t.paidAmount, int(t.paidCount), t.paidFirstId, t.storedName});
  }
  // Ordered by first invoice, as the walk meets the debtors.
  std::sort(out.begin(), out.end(),
            [](const DebtorTotals& a, const DebtorTotals& b) { return a.firstInvoiceId < b.firstInvoiceId; });
  return out;
}

QList<DebtorSummary> nameDebtors(const std::vector<DebtorTotals>& totals, DebtGroup group,
                                 const QList<CustomerModel>* customers) {
  // The first customer with an id wins, matching the break in groupDebtors; the hash saves
  // searching the list again for each total.
  QHash<qint64, QString> names;
  if (customers)
    for (const CustomerModel& c : *customers)
      if (!names.contains(c.id)) names.insert(c.id, c.name);
  QList<DebtorSummary> out;
  for (const DebtorTotals& t : totals) {
    if (t.group != group) continue;
    if (!t.storedName.trimmed().isEmpty()) {
      out.append(DebtorSummary{t.customerId, t.storedName, t.amount, t.invoiceCount});
      continue;
    }
    const auto name = names.constFind(t.customerId);
    out.append(
        DebtorSummary{t.customerId, name == names.constEnd() ? kUnnamedDebtor : *name, t.amount, t.invoiceCount});
  }
  return out;
}

std::vector<InvoiceModel> pendingInvoicesFor(AppDatabase& db, qint64 customerId) {
  return db.member<InvoiceRepository>().getPendingCreditInvoices(customerId);
}

QList<DebtorSummary> filterDebtors(const QList<DebtorSummary>& debtors, const QString& search) {
  // An empty search is contained in every name, so it keeps the whole list.
  const QString needle = search.toLower();
  QList<DebtorSummary> out;
  for (const DebtorSummary& d : debtors)
    if (d.name.toLower().contains(needle)) out.append(d);
  return out;
}

QList<InvoiceModel> pendingInvoicesOf(const QList<InvoiceModel>& invoices, qint64 customerId) {
  QList<InvoiceModel> out;
  for (const InvoiceModel& inv : invoices)
    if (inv.customerId == customerId && isReceivable(inv) && inv.balance > 0) out.append(inv);
  return out;
}

QString colonAmount(double amount) {
  // Two decimals, halves away from zero on the cents.
  const double cents = std::round(amount * 100.0);
  // An amount of 0.125 is 12.5 cents, rounds to 13 and prints as "₡0.13".
  return QStringLiteral("₡") + QString::number(cents / 100.0, 'f', 2);
}

QString invoiceCountText(int count) {
  return count == 1 ? QStringLiteral("1 factura") : QString::number(count) + QStringLiteral(" facturas");
}


}  // namespace receivables
