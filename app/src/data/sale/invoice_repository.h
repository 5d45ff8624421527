#pragma once
// Invoices as models, the recording of a sale with its payments, and voiding.
// Worker side: call only inside a unit of work (addInvoice joins a running
// transaction or opens its own).

#include "domain/sale/invoice_model.h"
#include "domain/sale/payment_entry.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class AppDatabase;
class InvoiceDao;
class PaymentRepository;
struct Invoice;
template <class T>
class Watch;

// A payment entry that cannot be stored: it has no method id.
class InvalidPaymentEntryError : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

class InvoiceRepository {
public:
  explicit InvoiceRepository(AppDatabase& db);

  std::vector<InvoiceModel> getAllInvoices();
  // The joined read, else the plain row; none when the invoice does not exist.
  std::optional<InvoiceModel> getInvoiceById(qint64 id);
  // One transaction: the invoice stamped with the open closure and the seller's
  // open shift in it, then one payment per entry. Returns the new id.
  qint64 addInvoice(const InvoiceModel& invoice, const std::vector<PaymentEntry>& payments);
  // The same, answering the invoice as stored: its new id and the closure and
  // shift it was stamped with, for rows of the same sale that must agree.
  InvoiceModel addStampedInvoice(const InvoiceModel& invoice, const std::vector<PaymentEntry>& payments);
  // Deletes the payments, then marks the invoice voided with no balance left.
  // Opens no transaction: the void flow runs it inside its own.
  void voidInvoice(qint64 id);
  void markAsSynced(qint64 id);
  // Marks the invoice voided only while it is not: of two voids of one sale
  // only one changes the row. Returns the rows changed (0 or 1).
  int claimForVoid(qint64 id);
  bool invoiceExists(qint64 id);
  // Turns the invoice into a credit sale that still owes `balance`.
  int markAsCredit(qint64 id, double balance);
  // The highest invoice id plus one; 1 on an empty table.
  qint64 nextInvoiceNumber();

  // UI thread.
  static std::shared_ptr<Watch<std::vector<InvoiceModel>>> watchInvoicesByClosure(AppDatabase& db, qint64 closureId);

  static InvoiceModel mapRow(const Invoice& row);

private:
  AppDatabase& db_;
  InvoiceDao& invoiceDao_;
  PaymentRepository& payments_;
};
