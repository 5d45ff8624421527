#pragma once
// Data access of `invoices` (declares invoices, users and customers). Worker
// side: call only inside a unit of work. The watch is set up from the UI thread.

#include "domain/sale/invoice_model.h"

#include <QDateTime>
#include <QList>
#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
struct Invoice;
template <class T>
class Watch;

class InvoiceDao {
public:
  // Fallback names of the joined reads.
  static const char* const kDefaultCustomerName;  // "Consumidor final"
  static const char* const kDefaultUserName;      // "Administrador"

  explicit InvoiceDao(AppDatabase& db) : db_(db) {}

  std::vector<Invoice> getAllInvoices();
  std::optional<Invoice> getInvoiceById(qint64 id);
  // With the customer's and seller's names (fallbacks for missing rows).
  std::optional<InvoiceModel> getInvoiceFullById(qint64 id);
  // Leaves is_credit, balance and status to their defaults.
  qint64 insertInvoiceModel(const InvoiceModel& invoice);
  // Marks the invoice voided and clears its balance: a cancelled credit sale owes nothing.
  int voidInvoice(qint64 id);
  // The same change, only for an invoice not voided yet: of two voids of one
  // sale only one changes the row. Returns the rows changed (0 or 1).
  int claimForVoid(qint64 id);
  bool invoiceExists(qint64 id);
  // Turns the invoice into a credit sale that still owes `balance`.
  int markAsCredit(qint64 id, double balance);
  // The highest invoice id plus one; 1 on an empty table.
  qint64 nextInvoiceNumber();
  // The joined invoices of one closure, unordered (the query behind the watch).
  std::vector<InvoiceModel> getInvoicesByClosure(qint64 closureId);
  std::vector<Invoice> getPendingInvoices();
  int markAsSynced(qint64 id);
  // No statement at all for an empty list.
  void markManyAsSynced(const QList<qint64>& ids);
  int markAllPendingAsSynced();
  // Active, synced invoices dated at or after `since` go back to pending.
  int markActiveUnsyncedSince(const QDateTime& since);

  // UI thread: the invoices of a closure, re-read after every commit that
  // touches invoices, users or customers.
  static std::shared_ptr<Watch<std::vector<InvoiceModel>>> watchInvoicesByClosure(AppDatabase& db, qint64 closureId);

private:
  std::vector<InvoiceModel> selectFull(const QString& condition, qint64 arg);
  AppDatabase& db_;
};
