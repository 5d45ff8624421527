/*
 * Records sales with their payments, reads invoices back as models and runs the statements behind
 * voiding and credit sales. Invoice rows are inserted through InvoiceDao and payment rows through
 * PaymentRepository, both taken from the same AppDatabase. Recording a sale is the one operation
 * here that asks for a transaction; voiding, which also changes two tables, relies on its
 * caller's. The credit statements written out here agree on what counts as a live credit sale:
 * is_credit set and status 'active'.
 */
#include "data/sale/invoice_repository.h"

#include "base/time/time_source.h"
#include "store/engine/app_database.h"
#include "store/engine/database_records.h"
#include "store/engine/watch.h"
#include "data/register/fiscal_closure_dao.h"
#include "data/sale/invoice_dao.h"
#include "data/sale/payment_repository.h"
#include "data/register/work_shifts_dao.h"
#include "store/sale/invoices_table.h"

#include <QDebug>
#include <stdexcept>

InvoiceRepository::InvoiceRepository(AppDatabase& db)
    : db_(db), invoiceDao_(db.member<InvoiceDao>()), payments_(db.member<PaymentRepository>()) {}

InvoiceModel InvoiceRepository::mapRow(const Invoice& row) { return InvoiceModel::fromRow(row); }

std::vector<InvoiceModel> InvoiceRepository::getAllInvoices() {
  std::vector<InvoiceModel> out;
  for (const Invoice& row : invoiceDao_.getAllInvoices()) out.push_back(mapRow(row));
  return out;
}

std::optional<InvoiceModel> InvoiceRepository::getInvoiceById(qint64 id) {
  if (auto full = invoiceDao_.getInvoiceFullById(id)) return full;
  if (auto row = invoiceDao_.getInvoiceById(id)) return mapRow(*row);
  return std::nullopt;
}

qint64 InvoiceRepository::addInvoice(const InvoiceModel& invoice, const std::vector<PaymentEntry>& payments) {
  return addStampedInvoice(invoice, payments).id;
}

InvoiceModel InvoiceRepository::addStampedInvoice(const InvoiceModel& invoice,
                                                  const std::vector<PaymentEntry>& payments) {
  return db_.inTransaction([&]() {
    // The shift is looked up within the open closure, so a sale made with no open closure finds no
    // shift either.
    const auto closure = db_.member<FiscalClosureDao>().getOpenClosure();
    std::optional<WorkShiftModel> shift;
    if (closure) shift = db_.member<WorkShiftsDao>().getOpenShiftByUser(closure->id, invoice.userId);

    std::optional<qint64> closureId;
    std::optional<qint64> shiftId;
    if (closure) closureId = closure->id;
    if (shift) shiftId = shift->id;
    // Arguments go by position: the closure is second and the shift sixth. The id is filled in
    // below, once the insert has returned it.
    InvoiceModel stamped = invoice.copyWith(std::nullopt, closureId, std::nullopt, std::nullopt, std::nullopt, shiftId);
    const qint64 invoiceId = invoiceDao_.insertInvoiceModel(stamped);
    stamped.id = invoiceId;

    for (const PaymentEntry& entry : payments) {
      // By now the invoice row and perhaps earlier payments are written, so the exception has to
      // leave the lambda for the transaction to undo them.
      if (!entry.methodId) throw InvalidPaymentEntryError("Payment entry: \"methodId\" is not an integer");
      PaymentModel p;
      p.invoiceId = invoiceId;
      p.methodId = *entry.methodId;
      p.amount = entry.amount;
      // An entry that names only an amount counts as paid exactly: amount 20 stores received 20
      // and change 0.
      p.receivedAmount = entry.receivedAmount.value_or(p.amount);
      p.changeGiven = entry.changeGiven.value_or(0.0);
      // The clock is read once per entry, so payments of one sale can carry slightly different
      // times.
      p.date = TimeSource::current().localNow();
      payments_.insertPayment(p);
    }

    auto text = [](const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("null"); };
    // The text is built now and captured by value, because the callback can run after this lambda
    // has returned and its locals are gone.
    const QString stored = QStringLiteral("✅ Factura %1 guardada. Cierre: %2, Turno: %3, User: %4")
                               .arg(invoiceId)
                               .arg(text(closureId), text(shiftId))
                               .arg(stamped.userId);
    // Said only of an invoice that is on disk: the enclosing sale may still roll back.
    db_.afterCommit([stored] { qDebug().noquote() << stored; });
    return stamped;
  });
}

void InvoiceRepository::voidInvoice(qint64 id) {
  payments_.deletePaymentsByInvoice(id);
  invoiceDao_.voidInvoice(id);
}

void InvoiceRepository::markAsSynced(qint64 id) { invoiceDao_.markAsSynced(id); }

int InvoiceRepository::claimForVoid(qint64 id) { return invoiceDao_.claimForVoid(id); }

bool InvoiceRepository::invoiceExists(qint64 id) { return invoiceDao_.invoiceExists(id); }

int InvoiceRepository::markAsCredit(qint64 id, double balance) { return invoiceDao_.markAsCredit(id, balance); }

int InvoiceRepository::payDownCreditBalance(qint64 id, double amount, qint64 amountCents) {
  // Check and subtraction are one UPDATE, so no other payment can come between reading the balance
  // and lowering it. The check compares whole cents, so that a binary fraction does not refuse a
  // full payment: a stored 9.999999 rounds to 1000 cents and covers an amount of 10.00, and the
  // subtraction then gives a tiny negative number that MAX lifts to 0.
  return db_.customUpdate(QStringLiteral(
                              "UPDATE invoices SET balance = MAX(balance - ?, 0) WHERE id = ? AND is_credit = 1"
                              " AND status = 'active' AND CAST(ROUND(balance * 100) AS INTEGER) >= ?"),
                          {SqlValue(amount), SqlValue(id), SqlValue(amountCents)}, {QStringLiteral("invoices")});
}

std::vector<InvoiceModel> InvoiceRepository::getPendingCreditInvoices(qint64 customerId) {
  // The same condition as the open group of getCreditTotalsByCustomer, balance strictly above 0;
  // change both together or the list and the totals will disagree.
  const auto rows =
      db_.selectFrom<Invoice>()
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

std::vector<InvoiceRepository::CustomerCreditTotals> InvoiceRepository::getCreditTotalsByCustomer() {
  // The inner query splits each customer's sales by balance > 0. total() gives 0.0 where sum()
  // would give null, and min() skips the nulls that CASE yields for the other group. Invoices 4
  // (balance 30), 7 (balance 0, total 80) and 9 (balance 20) give open 50, count 2, first 4, and
  // paid 80, count 1, first 7. Customers are joined after the grouping, and the left join keeps
  // the totals of a customer who is gone.
  const QueryRows rows = db_.customSelect(QStringLiteral(
      "SELECT t.*, c.id AS known, c.name AS stored_name FROM ("
      "SELECT customer_id, "
      "total(CASE WHEN balance > 0 THEN balance END) AS open_amount, sum(balance > 0) AS open_n, "
      "min(CASE WHEN balance > 0 THEN id END) AS open_first, "
      "total(CASE WHEN balance > 0 THEN NULL ELSE total END) AS paid_amount, sum(NOT balance > 0) AS paid_n, "
      "min(CASE WHEN balance > 0 THEN NULL ELSE id END) AS paid_first "
      "FROM invoices WHERE is_credit = 1 AND status = 'active' GROUP BY customer_id"
      ") AS t LEFT JOIN customers AS c ON c.id = t.customer_id"));
  std::vector<CustomerCreditTotals> out;
  out.reserve(rows.size());
  for (const QueryRow& r : rows) {
    CustomerCreditTotals t;
    t.customerId = r.readInt(QStringLiteral("customer_id"));
    // The joined customer id, not the name, decides whether the customer still exists.
    t.storedName = r.value(QStringLiteral("known")).isNull() ? QString() : r.readText(QStringLiteral("stored_name"));
    t.openCount = r.readInt(QStringLiteral("open_n"));
    // For an empty group min() is null, so its columns are read only when the count is above 0 and
    // the fields otherwise keep their zero defaults. The paid group below works the same way.
    if (t.openCount > 0) {
      t.openAmount = r.readReal(QStringLiteral("open_amount"));
      t.openFirstId = r.readInt(QStringLiteral("open_first"));
    }
    t.paidCount = r.readInt(QStringLiteral("paid_n"));
    if (t.paidCount > 0) {
      t.paidAmount = r.readReal(QStringLiteral("paid_amount"));
      t.paidFirstId = r.readInt(QStringLiteral("paid_first"));
    }
    out.push_back(std::move(t));
  }
  return out;
}

qint64 InvoiceRepository::nextInvoiceNumber() { return invoiceDao_.nextInvoiceNumber(); }

std::shared_ptr<Watch<std::vector<InvoiceModel>>> InvoiceRepository::watchInvoicesByClosure(AppDatabase& db,
                                                                                            qint64 closureId) {
  return InvoiceDao::watchInvoicesByClosure(db, closureId);
}

qint64 InvoiceRepository::countAll() {
  // COUNT(*) without GROUP BY yields one row even on an empty table, so front() has a row to
  // return.
  return db_.customSelect(QStringLiteral("SELECT COUNT(*) FROM invoices")).front().at(0).toInteger();
}
