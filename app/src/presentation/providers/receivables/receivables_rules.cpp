#include "presentation/providers/receivables/receivables_rules.h"

#include <QHash>
#include <cmath>

namespace receivables {

bool isReceivable(const InvoiceModel& invoice) {
  return invoice.isCredit && invoice.status == QLatin1String("active");
}

QList<DebtorSummary> groupDebtors(const QList<InvoiceModel>& invoices, DebtGroup group,
                                  const QList<CustomerModel>* customers) {
  QList<DebtorSummary> out;
  QHash<qint64, qsizetype> at;
  for (const InvoiceModel& inv : invoices) {
    if (!isReceivable(inv)) continue;
    const bool open = inv.balance > 0;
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
    d.name = name.isNull() ? kUnnamedDebtor : name;
    ++d.invoiceCount;
  }
  return out;
}

QList<DebtorSummary> filterDebtors(const QList<DebtorSummary>& debtors, const QString& search) {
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
  return QStringLiteral("₡") + QString::number(cents / 100.0, 'f', 2);
}

QString invoiceCountText(int count) {
  return count == 1 ? QStringLiteral("1 factura") : QString::number(count) + QStringLiteral(" facturas");
}

QString avatarLetter(const QString& name) { return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(); }

}  // namespace receivables
