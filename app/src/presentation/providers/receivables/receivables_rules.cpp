/*
 * Works out what customers owe, either from invoices already in memory or through SQL. Both ways
 * take active credit invoices and split them by balance: above 0 is still owed, anything else is
 * finished. On the SQL way, debtorTotals sums first and nameDebtors adds the names afterwards. The
 * remaining functions filter debtors and format text for display.
 */
#include "presentation/providers/receivables/receivables_rules.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/database_records.h"
#include "infrastructure/database/tables/sales/invoices_table.h"

#include <QHash>
#include <cmath>

namespace receivables {

// The queries in debtorTotals and pendingInvoicesFor spell out this same condition, so a change
// here must be made there too.
bool isReceivable(const InvoiceModel& invoice) {
  return invoice.isCredit && invoice.status == QLatin1String("active");
}

QList<DebtorSummary> groupDebtors(const QList<InvoiceModel>& invoices, DebtGroup group,
                                  const QList<CustomerModel>* customers) {
  QList<DebtorSummary> out;
  // Maps a customer id to its place in out. It holds an index because appending can move the
  // elements.
  QHash<qint64, qsizetype> at;
  for (const InvoiceModel& inv : invoices) {
    if (!isReceivable(inv)) continue;
    const bool open = inv.balance > 0;
    // Keeps the invoice only when its state fits the group; a balance of 0 or below counts as
    // finished.
    if (open != (group == DebtGroup::active)) continue;
    auto it = at.find(inv.customerId);
    if (it == at.end()) {
      it = at.insert(inv.customerId, out.size());
      out.append(DebtorSummary{inv.customerId, QString(), 0, 0});
    }
    DebtorSummary& d = out[*it];
    // An invoice of 100 with 40 unpaid adds 40 to the active group; once its balance is 0 it adds
    // 100 to the finished one.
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
    // The customer's last invoice in the list decides the name, even when that means the
    // placeholder. Null marks a name not found.
    d.name = name.isNull() ? kUnnamedDebtor : name;
    ++d.invoiceCount;
  }
  return out;
}

// Gives one row per customer and group, so a customer with both owed and paid invoices appears
// twice. Ordering by the lowest invoice id gives the order of first appearance in an id-sorted
// list.
std::vector<DebtorTotals> debtorTotals(AppDatabase& db) {
  // Summed in id order, as a walk of the invoice list would add them.
  const QueryRows rows = db.customSelect(QStringLiteral(
      "SELECT customer_id, balance > 0 AS open, total(CASE WHEN balance > 0 THEN balance ELSE total END) AS amount, "
      "count(*) AS n, min(id) AS first FROM invoices WHERE is_credit = 1 AND status = 'active' "
      "GROUP BY customer_id, open ORDER BY first"));
  std::vector<DebtorTotals> out;
  out.reserve(rows.size());
  for (const QueryRow& r : rows) {
    DebtorTotals t;
    t.customerId = r.readInt(QStringLiteral("customer_id"));
    t.group = r.readInt(QStringLiteral("open")) != 0 ? DebtGroup::active : DebtGroup::finished;
    t.amount = r.readReal(QStringLiteral("amount"));
    t.invoiceCount = int(r.readInt(QStringLiteral("n")));
    t.firstInvoiceId = r.readInt(QStringLiteral("first"));
    out.push_back(t);
  }
  return out;
}

// Keeps the order of totals. Names come only from `customers`: the first entry for an id wins, and
// with a null list each debtor gets the placeholder.
QList<DebtorSummary> nameDebtors(const std::vector<DebtorTotals>& totals, DebtGroup group,
                                 const QList<CustomerModel>* customers) {
  QHash<qint64, QString> names;
  if (customers)
    for (const CustomerModel& c : *customers)
      if (!names.contains(c.id)) names.insert(c.id, c.name);
  QList<DebtorSummary> out;
  for (const DebtorTotals& t : totals) {
    if (t.group != group) continue;
    const auto name = names.constFind(t.customerId);
    out.append(DebtorSummary{t.customerId, name == names.constEnd() ? kUnnamedDebtor : *name, t.amount, t.invoiceCount});
  }
  return out;
}

// The database counterpart of pendingInvoicesOf, in id order.
std::vector<InvoiceModel> pendingInvoicesFor(AppDatabase& db, qint64 customerId) {
  const auto rows = db.selectFrom<Invoice>()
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

// An empty search keeps all debtors, since every string contains the empty one. Spaces are not
// trimmed and must match too.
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

// For example, 0.125 becomes 12.5 cents, rounds to 13 and prints as "₡0.13".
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
