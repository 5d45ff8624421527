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
  // Lowers an active credit sale's balance by `amount` (`amountCents` in
  // cents) only while the stored balance still covers it; a rest under 0
  // (half a cent at most, from rounding) is stored as 0. Returns the rows
  // changed: 0 when the invoice is voided, gone or owes less.
  int payDownCreditBalance(qint64 id, double amount, qint64 amountCents);
  // The customer's active credit sales that still owe, by id.
  std::vector<InvoiceModel> getPendingCreditInvoices(qint64 customerId);
  // One customer's active credit sales in two groups, those that still owe
  // (open) and the paid ones: the open balances and the paid totals summed,
  // each group's count and first invoice id (0 when the group is empty).
  struct CustomerCreditTotals {
    qint64 customerId = 0;
    double openAmount = 0;
    qint64 openCount = 0;
    qint64 openFirstId = 0;
    double paidAmount = 0;
    qint64 paidCount = 0;
    qint64 paidFirstId = 0;
    // The customer's stored name; null when the customer is gone.
    QString storedName;
  };
  // One pass over the credit sales' own index, each customer's invoices in id
  // order, so the sums are added in the order a walk of the invoice list adds
  // them. By customer id.
  std::vector<CustomerCreditTotals> getCreditTotalsByCustomer();
  // The highest invoice id plus one; 1 on an empty table.
  qint64 nextInvoiceNumber();
  qint64 countAll();

  // UI thread.
  static std::shared_ptr<Watch<std::vector<InvoiceModel>>> watchInvoicesByClosure(AppDatabase& db, qint64 closureId);

  static InvoiceModel mapRow(const Invoice& row);

private:
  AppDatabase& db_;
  InvoiceDao& invoiceDao_;
  PaymentRepository& payments_;
};
