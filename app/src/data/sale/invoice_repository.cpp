#include "data/sale/invoice_repository.h"

#include "base/time/time_source.h"
#include "store/engine/app_database.h"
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
      if (!entry.methodId) throw InvalidPaymentEntryError("Payment entry: \"methodId\" is not an integer");
      PaymentModel p;
      p.invoiceId = invoiceId;
      p.methodId = *entry.methodId;
      p.amount = entry.amount;
      p.receivedAmount = entry.receivedAmount.value_or(p.amount);
      p.changeGiven = entry.changeGiven.value_or(0.0);
      p.date = TimeSource::current().localNow();
      payments_.insertPayment(p);
    }

    auto text = [](const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("null"); };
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

qint64 InvoiceRepository::nextInvoiceNumber() { return invoiceDao_.nextInvoiceNumber(); }

std::shared_ptr<Watch<std::vector<InvoiceModel>>> InvoiceRepository::watchInvoicesByClosure(AppDatabase& db,
                                                                                            qint64 closureId) {
  return InvoiceDao::watchInvoicesByClosure(db, closureId);
}
