#pragma once
// Turns a confirmed payment dialog result and the cart into one stored sale:
// the invoice with its payments, a credit sale's balance and down payment,
// one item per cart line and, with inventory control on, one stock movement
// per line, all in ONE transaction. Then the counter is reset, the sale
// mirrored in the background, the success text shown and the receipt printed.
//
//   co_await CheckoutProcessor::processPaymentResult(view, dialogResult, ref);
//
// The dialog result is built by PaymentSession; only a confirmed one is sold.

#include "base/state/provider_container.h"
#include "domain/sale/invoice_item_model.h"
#include "domain/sale/invoice_model.h"
#include "domain/sale/payment_dialog_result.h"
#include "data/sale/invoice_repository.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

class AppDatabase;
struct SessionUser;

// A failure of the checkout's own checks; shown as "Exception: " + message.
class CheckoutError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Everything the one transaction writes.
struct SaleWrite {
  InvoiceModel invoice;
  std::vector<PaymentEntry> payments;  // the storable entries
  qint64 userId = 0;
  bool isCredit = false;
  double balance = 0.0;
  // A credit sale's down payment: the credit payment row. Its closure and
  // shift are those the invoice is stamped with in the same transaction.
  struct DownPayment {
    qint64 customerId = 0;
    qint64 methodId = 1;
    double amount = 0.0;
    QDateTime date;
  };
  std::optional<DownPayment> downPayment;
  std::vector<InvoiceItemModel> items;  // invoiceId filled in by the store
  bool inventory = false;
};

// What the transaction stored.
struct StoredSale {
  qint64 invoiceId = 0;
  qint64 fiscalCloseId = 0;  // the closure the invoice was stamped with
};

// What a void's transaction wrote.
struct StoredVoid {
  bool voided = false;  // false when the invoice does not exist
  int restockedLines = 0;
};

// How a dialog's payment entries split for a credit sale, in integer cents.
struct CreditTerms {
  bool isCredit = false;  // false when the down payment covers the total
  std::int64_t downPaymentCents = 0;
  std::int64_t balanceCents = 0;
  qint64 downPaymentMethodId = 1;  // of the first entry that is not the unpaid rest
};

// The checkout-running flag of one container: the run holding it (0 when
// none) and the number of the last run started; runs are numbered from 1.
struct CheckoutRunFlag {
  std::uint64_t holder = 0;
  std::uint64_t lastRun = 0;
};
extern const Provider<CheckoutRunFlag> checkoutRunFlagProvider;

class CheckoutProcessor {
public:
  static const char* const kDownPaymentNote;  // "Prima / Adelanto inicial"

  // Takes the checkout-running flag and runs the checkout; while another run
  // holds the flag it does nothing. Only the run that took the flag clears
  // it, so a run that ends (its receipt printed) after the next sale began
  // leaves that sale's guard alone. A failure that escapes is passed on.
  static QCoro::Task<void> processPaymentResult(QPointer<QObject> view, PaymentDialogResult result, Ref ref);
  // True while a checkout runs, until its sale is committed.
  static bool isRunning(Ref ref);

  // Worker side: the sale's writes, inside one transaction (joined when one
  // runs).
  static StoredSale storeSale(AppDatabase& db, const SaleWrite& sale);
  // Worker side, inside the caller's transaction: the invoice (as `userId`'s)
  // and its payments; answers the invoice as stored (new id, closure, shift).
  static InvoiceModel storeInvoice(AppDatabase& db, const InvoiceModel& invoice,
                                   const std::vector<PaymentEntry>& payments, qint64 userId);
  // UI side: storeSale as one transaction.
  static QCoro::Task<StoredSale> saveSale(AppDatabase& db, SaleWrite sale);
  // Worker side: a sale's whole void, in one transaction that first claims the
  // invoice (an already voided one throws InvoiceAlreadyVoidedError, nothing
  // written). The stock comes back for exactly the lines whose sale took it,
  // whatever the inventory setting is at the void.
  static StoredVoid storeVoid(AppDatabase& db, qint64 invoiceId, std::optional<qint64> userId);

  // The down payment is every entry that is not the unpaid rest.
  static CreditTerms creditTerms(const QList<PaymentEntry>& payments, double total);
  // The entries stored as payment rows (all but the unpaid rest).
  static std::vector<PaymentEntry> storablePayments(const QList<PaymentEntry>& payments);

private:
  struct PendingSale;
  struct CloudSale;

  // `run` identifies the holder of the checkout-running flag. Runs the steps
  // below in order; a failure from the store on shows the error dialog.
  static QCoro::Task<void> runCheckout(QPointer<QObject> view, PaymentDialogResult result, Ref ref, std::uint64_t run);

  // The refusals (an unconfirmed result, a view already gone, a temporary
  // admin session, nobody signed in); answers the seller otherwise.
  static std::optional<SessionUser> admitSale(const QPointer<QObject>& view, const PaymentDialogResult& result,
                                              Ref ref);
  // Reads the counter once, resolves the customer and builds the writes; none
  // when the container closed meanwhile.
  static QCoro::Task<std::optional<PendingSale>> buildSale(PaymentDialogResult result, Ref ref, SessionUser user);
  // The one transaction; none when the container closed meanwhile.
  static QCoro::Task<std::optional<StoredSale>> commitSale(Ref ref, AppDatabase* db, SaleWrite write);
  // The mirror's records, read before the counter resets.
  static CloudSale cloudSale(Ref ref, const PendingSale& sale);
  // Resets the counter, releases the flag and drops the held state that the
  // sale made stale.
  static void afterCommit(Ref ref, std::uint64_t run, const PendingSale& sale, qint64 invoiceId);
  // Starts the background mirroring when cloud sync is on; never fails.
  static QCoro::Task<void> mirrorToCloud(Ref ref, PendingSale sale, StoredSale stored, CloudSale cloud);
  // The success text and the receipt, while the view is there.
  static QCoro::Task<void> printReceipt(QPointer<QObject> view, PaymentDialogResult result, Ref ref,
                                        QString customerName, qint64 invoiceId);
};
