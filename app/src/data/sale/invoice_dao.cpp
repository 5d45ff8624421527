/*
 * Reads invoices, voids them or turns them into credit sales, and moves them between pending and
 * synced through the isSynced flag. Reads that need customer and seller names go through
 * selectFull; the others return the bare table row. The closure watch reruns getInvoicesByClosure,
 * so a change to that query or its joins also changes what the watch delivers.
 */
#include "data/sale/invoice_dao.h"

#include "store/engine/database_records.h"
#include "store/engine/watch.h"
#include "store/access/users_table.h"
#include "store/sale/customers_table.h"
#include "store/sale/invoices_table.h"

const char* const InvoiceDao::kDefaultCustomerName = "Consumidor final";
const char* const InvoiceDao::kDefaultUserName = "Administrador";

std::vector<Invoice> InvoiceDao::getAllInvoices() { return db_.selectFrom<Invoice>().get(); }

std::optional<Invoice> InvoiceDao::getInvoiceById(qint64 id) {
  return db_.selectFrom<Invoice>().where(Where::eq(InvoicesTable::id(), id)).getSingleOrNull();
}

// The condition is joined onto the SQL as it stands, so it must be fixed text that uses the alias
// i and holds exactly one ? for arg. The outer joins keep an invoice whose user or customer row is
// missing; inner joins would drop it from the result.
std::vector<InvoiceModel> InvoiceDao::selectFull(const QString& condition, qint64 arg) {
  static const QString base =
      QStringLiteral("SELECT ") + InvoicesTable::descriptor().selectList(QStringLiteral("i")) +
      QStringLiteral(", \"u\".\"id\" AS \"u.id\", \"u\".\"username\" AS \"u.username\""
                     ", \"c\".\"id\" AS \"c.id\", \"c\".\"name\" AS \"c.name\" FROM ") +
      InvoicesTable::descriptor().fromAs(QStringLiteral("i")) +
      QStringLiteral(" LEFT OUTER JOIN \"users\" AS \"u\" ON \"u\".\"id\" = \"i\".\"user_id\""
                     " LEFT OUTER JOIN \"customers\" AS \"c\" ON \"c\".\"id\" = \"i\".\"customer_id\""
                     " WHERE ");
  const QueryRows rows = db_.customSelect(base + condition, {arg});
  // The loop pairs invoices[k] with rows[k]: the first supplies the invoice's columns, the second
  // the joined names, so both must keep the same order and length.
  const std::vector<Invoice> invoices = Invoice::fromRows(rows, QStringLiteral("i"));
  std::vector<InvoiceModel> out;
  out.reserve(rows.size());
  for (size_t k = 0; k < rows.size(); ++k) {
    const QueryRow& r = rows[k];
    InvoiceModel m = InvoiceModel::fromRow(invoices[k]);
    // The joined id is tested, not the name, because a null id means the join found no row. An
    // invoice for customer 7 with no such customer gets "Consumidor final".
    m.customerName = r.value(QStringLiteral("c.id")).isNull() ? QString::fromUtf8(kDefaultCustomerName)
                                                              : r.readText(QStringLiteral("c.name"));
    m.userName = r.value(QStringLiteral("u.id")).isNull() ? QString::fromUtf8(kDefaultUserName)
                                                          : r.readText(QStringLiteral("u.username"));
    out.push_back(std::move(m));
  }
  return out;
}

std::optional<InvoiceModel> InvoiceDao::getInvoiceFullById(qint64 id) {
  auto rows = selectFull(QStringLiteral("\"i\".\"id\" = ?"), id);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

// A credit sale takes two steps: this insert, then markAsCredit on the same invoice.
qint64 InvoiceDao::insertInvoiceModel(const InvoiceModel& invoice) {
  InvoicesCompanion c;
  c.customerId = invoice.customerId;
  c.fiscalCloseId = invoice.fiscalCloseId;
  c.userId = invoice.userId;
  c.date = invoice.date;
  c.subtotal = invoice.subtotal;
  c.tax = Value<double>::fromOptional(invoice.tax);
  c.total = invoice.total;
  c.isSynced = invoice.isSynced;
  c.workShiftId = Value<qint64>::fromOptional(invoice.workShiftId);
  return db_.insert(c);
}

// The update does not look at the current status, so its count cannot tell a first void from a
// repeated one; claimForVoid can.
int InvoiceDao::voidInvoice(qint64 id) {
  InvoicesCompanion c;
  c.status = QStringLiteral("voided");
  c.balance = 0.0;
  return db_.update(c, Where::eq(InvoicesTable::id(), id));
}

// COALESCE matters for a null status: NULL <> 'voided' is not true in SQL, so without it such an
// invoice could not be claimed. The table name passed along says what the raw SQL touches, which
// the closure watch depends on.
int InvoiceDao::claimForVoid(qint64 id) {
  return db_.customUpdate(QStringLiteral("UPDATE invoices SET status = 'voided', balance = 0.0"
                                         " WHERE id = ? AND COALESCE(status, '') <> 'voided'"),
                          {id}, {QStringLiteral("invoices")});
}

bool InvoiceDao::invoiceExists(qint64 id) {
  return !db_.customSelect(QStringLiteral("SELECT 1 FROM invoices WHERE id = ?"), {id}).empty();
}

int InvoiceDao::markAsCredit(qint64 id, double balance) {
  return db_.customUpdate(QStringLiteral("UPDATE invoices SET is_credit = 1, balance = ? WHERE id = ?"), {balance, id},
                          {QStringLiteral("invoices")});
}

// Reserves nothing: two calls with no insert between them give the same number. Gaps are not
// filled, so ids 1, 2 and 5 give 6.
qint64 InvoiceDao::nextInvoiceNumber() {
  const auto row =
      db_.customSelectSingleOrNull(QStringLiteral("SELECT IFNULL(MAX(id), 0) + 1 AS next_number FROM invoices"));
  if (!row) return 1;
  const SqlValue value = row->value(QStringLiteral("next_number"));
  return value.isNull() ? 1 : value.toInteger();
}

std::vector<InvoiceModel> InvoiceDao::getInvoicesByClosure(qint64 closureId) {
  return selectFull(QStringLiteral("\"i\".\"fiscal_close_id\" = ?"), closureId);
}

std::vector<Invoice> InvoiceDao::getPendingInvoices() {
  return db_.selectFrom<Invoice>()
      .where(Where::eq(InvoicesTable::isSynced(), false))
      .orderBy(InvoicesTable::id(), true)
      .get();
}

int InvoiceDao::markAsSynced(qint64 id) {
  InvoicesCompanion c;
  c.isSynced = true;
  return db_.update(c, Where::eq(InvoicesTable::id(), id));
}

// One update covers the whole list; ids that match no invoice pass unnoticed, since no count is
// returned.
void InvoiceDao::markManyAsSynced(const QList<qint64>& ids) {
  if (ids.isEmpty()) return;
  SqlArgs args;
  args.reserve(size_t(ids.size()));
  for (qint64 id : ids) args.emplace_back(id);
  InvoicesCompanion c;
  c.isSynced = true;
  db_.update(c, Where::in(InvoicesTable::id(), std::move(args)));
}

// Takes whatever is pending when it runs. If 4 and 5 were read earlier and 6 was added since, 6 is
// marked too; markManyAsSynced confirms just a known list.
int InvoiceDao::markAllPendingAsSynced() {
  InvoicesCompanion c;
  c.isSynced = true;
  return db_.update(c, Where::eq(InvoicesTable::isSynced(), false));
}

// Testing isSynced keeps the count to invoices really moved back: of three active ones in range
// with one already pending, it returns 2.
int InvoiceDao::markActiveUnsyncedSince(const QDateTime& since) {
  InvoicesCompanion c;
  c.isSynced = false;
  return db_.update(c, Where::ge(InvoicesTable::date(), since) &&
                           Where::eq(InvoicesTable::status(), QStringLiteral("active")) &&
                           Where::eq(InvoicesTable::isSynced(), true));
}

std::shared_ptr<Watch<std::vector<InvoiceModel>>> InvoiceDao::watchInvoicesByClosure(AppDatabase& db,
                                                                                     qint64 closureId) {
  // The set must name each table selectFull joins, or a renamed customer would leave the old name
  // in the list. The closure id is captured by value because the query runs again long after this
  // call returns, on the database it is handed.
  return db.watch<std::vector<InvoiceModel>>(
      QSet<QString>{QStringLiteral("invoices"), QStringLiteral("users"), QStringLiteral("customers")},
      [closureId](AppDatabase& d) { return d.member<InvoiceDao>().getInvoicesByClosure(closureId); });
}
