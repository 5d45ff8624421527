#pragma once
// The counter's view of the invoices and the one operation that undoes a sale.
// A sale is stored by the checkout, inside its own transaction (CheckoutProcessor::storeSale),
// and its void's write is the checkout's too (CheckoutProcessor::storeVoid).
//
//   co_await ref.read(invoiceProvider).voidInvoiceWithReversal(id, userId);
//
// Held state changes only after a commit: a rolled-back sale or void never
// shows in the list.

#include "base/state/async_notifiers.h"
#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "base/state/provider_container.h"
#include "domain/sale/invoice_model.h"
#include "data/sale/invoice_repository.h"
#include "state/shell/data_access_providers.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>
#include <stdexcept>
#include <vector>

struct InvoiceState {
  QList<InvoiceModel> invoices;  // every invoice, in stored order
  bool isLoading = false;
};

// The refusal of a void whose invoice is already voided; nothing was written.
class InvoiceAlreadyVoidedError : public std::runtime_error {
public:
  explicit InvoiceAlreadyVoidedError(qint64 invoiceId);
  qint64 invoiceId() const { return invoiceId_; }

private:
  qint64 invoiceId_;
};

class InvoiceNotifier : public Notifier<InvoiceState> {
public:

  // Starts loadInvoices without waiting.
  InvoiceNotifier(Ref ref, DataAccess<InvoiceRepository> repository);

  // Never fails: a failed read keeps the previous list.
  QCoro::Task<void> loadInvoices();
  // Never fails.
  QCoro::Task<void> markAsSynced(qint64 invoiceId);
  // Puts back the stock the sale took, deletes the payments and marks the
  // invoice voided, in one transaction that first claims the invoice: an
  // already voided one fails with InvoiceAlreadyVoidedError and nothing
  // written. An id that does not exist writes nothing and succeeds. The
  // screen shows a failure through CheckoutUtils::cashierErrorText.
  QCoro::Task<void> voidInvoiceWithReversal(qint64 invoiceId, std::optional<qint64> userId);
  // The same void without this holder: a caller that does not show every
  // invoice (the dashboard) voids through this and never loads them; a held
  // list, when one exists, is reloaded after it.
  static QCoro::Task<void> voidWithReversal(Ref ref, qint64 invoiceId, std::optional<qint64> userId);

private:
  // The list read again after a write; the loading flag stays as it is.
  QCoro::Task<void> reloadKeepingFlag();

  Ref ref_;
  DataAccess<InvoiceRepository> repository_;
};

extern const Provider<InvoiceNotifier> invoiceProvider;
// The invoices of the open register (empty without one), live.
extern const Provider<StreamNotifier<std::vector<InvoiceModel>>> todayInvoicesStreamProvider;
// The highest invoice id plus one, live.
extern const Provider<StreamNotifier<qint64>> nextInvoiceNumberStreamProvider;
