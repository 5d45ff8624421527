#include "data/sale/invoice_repository.h"

#include "base/json/variant_number.h"
#include "base/time/time_source.h"
#include "store/engine/app_database.h"
#include "store/engine/watch.h"
#include "data/register/fiscal_closure_dao.h"
#include "data/sale/invoice_dao.h"
#include "data/sale/payment_dao.h"
#include "data/register/work_shifts_dao.h"
#include "store/sale/invoices_table.h"

#include <QDebug>
#include <stdexcept>

namespace {

std::optional<double> optionalNumber(const PaymentEntry& entry, const QString& key) {
  const QVariant v = entry.value(key);
  if (!v.isValid() || v.isNull()) return std::nullopt;
  if (!isNumberVariant(v))
    throw InvalidPaymentEntryError(("Payment entry: \"" + key + "\" is not a number").toStdString());
  return v.toDouble();
}

}  // namespace

InvoiceRepository::InvoiceRepository(AppDatabase& db)
    : db_(db), invoiceDao_(db.member<InvoiceDao>()), paymentDao_(db.member<PaymentDao>()) {}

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
    const auto closure = db_.member<FiscalClosureDao>().getOpenClosure();
    std::optional<WorkShiftModel> shift;
    if (closure) shift = db_.member<WorkShiftsDao>().getOpenShiftByUser(closure->id, invoice.userId);

    std::optional<qint64> closureId;
    std::optional<qint64> shiftId;
    if (closure) closureId = closure->id;
    if (shift) shiftId = shift->id;
    InvoiceModel stamped = invoice.copyWith(std::nullopt, closureId, std::nullopt, std::nullopt, std::nullopt, shiftId);
    const qint64 invoiceId = invoiceDao_.insertInvoiceModel(stamped);
    stamped.id = invoiceId;

    for (const PaymentEntry& entry : payments) {
      const QVariant method = entry.value(QStringLiteral("methodId"));
      const QVariant amount = entry.value(QStringLiteral("amount"));
      if (!isIntegralVariant(method)) throw InvalidPaymentEntryError("Payment entry: \"methodId\" is not an integer");
      if (!isNumberVariant(amount)) throw InvalidPaymentEntryError("Payment entry: \"amount\" is not a number");
      PaymentModel p;
      p.invoiceId = invoiceId;
      p.methodId = method.toLongLong();
      p.amount = amount.toDouble();
      p.receivedAmount = optionalNumber(entry, QStringLiteral("receivedAmount")).value_or(p.amount);
      p.changeGiven = optionalNumber(entry, QStringLiteral("changeGiven")).value_or(0.0);
      p.date = TimeSource::current().localNow();
      paymentDao_.insertPayment(p);
    }

    auto text = [](const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("null"); };
    qDebug().noquote() << QStringLiteral("✅ Factura %1 guardada. Cierre: %2, Turno: %3, User: %4")
                              .arg(invoiceId)
                              .arg(text(closureId), text(shiftId))
                              .arg(stamped.userId);
    return stamped;
  });
}

void InvoiceRepository::voidInvoice(qint64 id) {
  paymentDao_.deletePaymentsByInvoice(id);
  invoiceDao_.voidInvoice(id);
}

void InvoiceRepository::markAsSynced(qint64 id) { invoiceDao_.markAsSynced(id); }

std::shared_ptr<Watch<std::vector<InvoiceModel>>> InvoiceRepository::watchInvoicesByClosure(AppDatabase& db,
                                                                                           qint64 closureId) {
  return InvoiceDao::watchInvoicesByClosure(db, closureId);
}
