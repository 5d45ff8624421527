#include "state/receivables/receivables_rules.h"

#include "store/engine/app_database.h"
#include "store/engine/database_records.h"
#include "store/sale/invoices_table.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace receivables {

bool isReceivable(const InvoiceModel& invoice) { return invoice.isCredit && invoice.status == QLatin1String("active"); }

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

std::vector<DebtorTotals> debtorTotals(AppDatabase& db) {
  // One pass over the credit sales' own index, each customer's invoices in id
  // order: the sums are added in the order a walk of the invoice list adds
  // them, and no sort is needed on a shop with a million cash sales.
  const QueryRows rows = db.customSelect(QStringLiteral(
      "SELECT t.*, c.id AS known, c.name AS stored_name FROM ("
      "SELECT customer_id, "
      "total(CASE WHEN balance > 0 THEN balance END) AS open_amount, sum(balance > 0) AS open_n, "
      "min(CASE WHEN balance > 0 THEN id END) AS open_first, "
      "total(CASE WHEN balance > 0 THEN NULL ELSE total END) AS paid_amount, sum(NOT balance > 0) AS paid_n, "
      "min(CASE WHEN balance > 0 THEN NULL ELSE id END) AS paid_first "
      "FROM invoices WHERE is_credit = 1 AND status = 'active' GROUP BY customer_id"
      ") AS t LEFT JOIN customers AS c ON c.id = t.customer_id"));
  std::vector<DebtorTotals> out;
  out.reserve(rows.size());
  for (const QueryRow& r : rows) {
    const qint64 customer = r.readInt(QStringLiteral("customer_id"));
    const QString stored =
        r.value(QStringLiteral("known")).isNull() ? QString() : r.readText(QStringLiteral("stored_name"));
    if (const qint64 n = r.readInt(QStringLiteral("open_n")); n > 0)
      out.push_back(DebtorTotals{customer, DebtGroup::active, r.readReal(QStringLiteral("open_amount")), int(n),
                                 r.readInt(QStringLiteral("open_first")), stored});
    if (const qint64 n = r.readInt(QStringLiteral("paid_n")); n > 0)
      out.push_back(DebtorTotals{customer, DebtGroup::finished, r.readReal(QStringLiteral("paid_amount")), int(n),
                                 r.readInt(QStringLiteral("paid_first")), stored});
  }
  // Ordered by first invoice, as the walk meets the debtors.
  std::sort(out.begin(), out.end(),
            [](const DebtorTotals& a, const DebtorTotals& b) { return a.firstInvoiceId < b.firstInvoiceId; });
  return out;
}

QList<DebtorSummary> nameDebtors(const std::vector<DebtorTotals>& totals, DebtGroup group,
                                 const QList<CustomerModel>* customers) {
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
  const auto rows =
      db.selectFrom<Invoice>()
          .where(Where::eq(InvoicesTable::customerId(), customerId) && Where::eq(InvoicesTable::isCredit(), true) &&
                 Where::eq(InvoicesTable::status(), QStringLiteral("active")) &&
                 Where::gt(InvoicesTable::balance(), 0.0))
          .orderBy(InvoicesTable::id())
          .get();
  std::vector<InvoiceModel> out;
  out.reserve(rows.size());
  for (const Invoice& row : rows) out.push_back(InvoiceModel::fromRow(row));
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


}  // namespace receivables
