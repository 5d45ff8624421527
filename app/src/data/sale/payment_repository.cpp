/*
 * Stores payments and reads them back by invoice, closure, work shift or recency, as models except
 * where a payment is wanted together with its method. A payment is tied to a closure or shift
 * through its invoice, so those reads first collect the ids of the matching invoices and then
 * fetch the payments by them. The watch on the last change given repeats the same query as the
 * direct read.
 */
#include "data/sale/payment_repository.h"

#include "store/engine/database_records.h"
#include "store/engine/watch.h"
#include "store/sale/invoices_table.h"

PaymentModel PaymentRepository::toModel(const Payment& row) {
  return PaymentModel{row.id,          row.invoiceId, row.methodId, row.amount, row.receivedAmount,
                      row.changeGiven, row.date,      row.note};
}

std::vector<PaymentModel> PaymentRepository::paymentsOfInvoices(const ColumnDecl& invoiceColumn, qint64 value) {
  // A bound parameter can stand for a value but not for a column name, so the name is quoted and
  // joined into the text. It comes from the table's own ColumnDecl; the value is bound.
  const QueryRows ids = db_.customSelect(QStringLiteral("SELECT \"id\" FROM \"invoices\" WHERE ") +
                                             ColumnDecl::quote(invoiceColumn.name()) + QStringLiteral(" = ?"),
                                         {value});
  if (ids.empty()) return {};
  SqlArgs args;
  args.reserve(ids.size());
  for (const QueryRow& r : ids) args.push_back(r.at(0));
  std::vector<PaymentModel> out;
  // The query asks for no order, so callers must not rely on one.
  for (const Payment& p : db_.selectFrom<Payment>().where(Where::in(PaymentsTable::invoiceId(), std::move(args))).get())
    out.push_back(toModel(p));
  return out;
}

std::vector<PaymentModel> PaymentRepository::getPaymentsByClosure(qint64 closureId) {
  return paymentsOfInvoices(InvoicesTable::fiscalCloseId(), closureId);
}

std::vector<PaymentModel> PaymentRepository::getPaymentsByWorkShift(qint64 workShiftId) {
  return paymentsOfInvoices(InvoicesTable::workShiftId(), workShiftId);
}

std::vector<PaymentModel> PaymentRepository::getPaymentsByInvoice(qint64 invoiceId) {
  std::vector<PaymentModel> out;
  for (const Payment& p : db_.selectFrom<Payment>().where(Where::eq(PaymentsTable::invoiceId(), invoiceId)).get())
    out.push_back(toModel(p));
  return out;
}

std::vector<PaymentWithMethod> PaymentRepository::getPaymentsWithMethodsByInvoice(qint64 invoiceId) {
  // Built on the first call and kept, as it depends on the table descriptors and not on the
  // invoice. The aliases p and m keep the columns of the two tables apart, id among them, and must
  // match those given to fromRows below.
  static const QString sql = QStringLiteral("SELECT ") + PaymentsTable::descriptor().selectList(QStringLiteral("p")) +
                             QStringLiteral(", ") + PaymentMethodsTable::descriptor().selectList(QStringLiteral("m")) +
                             QStringLiteral(" FROM ") + PaymentsTable::descriptor().fromAs(QStringLiteral("p")) +
                             QStringLiteral(" INNER JOIN ") +
                             PaymentMethodsTable::descriptor().fromAs(QStringLiteral("m")) +
                             QStringLiteral(" ON \"m\".\"id\" = \"p\".\"method_id\" WHERE \"p\".\"invoice_id\" = ?");
  const QueryRows rows = db_.customSelect(sql, {invoiceId});
  const auto payments = Payment::fromRows(rows, QStringLiteral("p"));
  const auto methods = PaymentMethod::fromRows(rows, QStringLiteral("m"));
  std::vector<PaymentWithMethod> out;
  out.reserve(rows.size());
  // The pairing by index relies on both vectors holding one entry per result row, in row order.
  for (size_t k = 0; k < rows.size(); ++k) out.push_back(PaymentWithMethod{payments[k], methods[k]});
  return out;
}

qint64 PaymentRepository::insertPayment(const PaymentModel& payment) {
  PaymentsCompanion c;
  c.invoiceId = payment.invoiceId;
  c.methodId = payment.methodId;
  c.amount = payment.amount;
  // Applied here as well as in the recording of a sale, so that other callers may leave both
  // values out: amount 15 alone stores received 15 and change 0.
  c.receivedAmount = payment.receivedAmount.value_or(payment.amount);
  c.changeGiven = payment.changeGiven.value_or(0.0);
  c.date = payment.date;
  c.note = Value<QString>::fromOptional(payment.note);
  return db_.insert(c);
}

void PaymentRepository::deletePaymentsByInvoice(qint64 invoiceId) {
  db_.deleteWhere<PaymentsTable>(Where::eq(PaymentsTable::invoiceId(), invoiceId));
}

std::optional<double> PaymentRepository::getLastChangeGiven(const QDateTime& since) {
  // Newest means the highest id, not the latest date; the date only filters, strictly after since.
  // With since at 10:00, payment 8 dated 10:05 and payment 9 dated 10:02, the change of payment 9
  // is returned.
  const auto rows = db_.selectFrom<Payment>()
                        .where(Where::gt(PaymentsTable::date(), since))
                        .orderBy(PaymentsTable::id(), true)
                        .limit(1)
                        .get();
  // None means no payment after that time, which is different from a payment whose change was 0.0.
  if (rows.empty()) return std::nullopt;
  return rows.front().changeGiven;
}

std::shared_ptr<Watch<std::optional<double>>> PaymentRepository::watchLastChangeGiven(AppDatabase& db,
                                                                                      QDateTime since) {
  // The query runs again after this call has returned, so the lambda keeps its own copy of since
  // and takes the repository from the database it is handed.
  return db.watch<std::optional<double>>(QSet<QString>{QStringLiteral("payments")}, [since](AppDatabase& d) {
    return d.member<PaymentRepository>().getLastChangeGiven(since);
  });
}
