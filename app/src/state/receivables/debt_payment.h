#pragma once
// A payment ("abono") against the open balance of one credit invoice: in one
// transaction the invoice's balance is lowered, a credit payment "Abono de
// deuda" is stored and the amount is deposited in the open register under the
// paying method; then the receipt is printed. Amounts are checked in cents.
// The balance changes only while the invoice is "active" and its stored
// balance, rounded to cents, still covers the amount (never below 0); when it
// does not, nothing is written and the invoices are reloaded.
//
//   auto outcome = co_await processDebtPayment(ref, invoice, name, QStringLiteral("1,500.50"), methodId,
//                                              offeredMethods(methods), print);

#include "base/state/provider_container.h"
#include "domain/printing/billing_preview_model.h"
#include "domain/sale/invoice_model.h"
#include "domain/sale/payment_method_model.h"
#include "services/receivables/payment_pdf.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class AppDatabase;

namespace receivables {

// The payment as written, worker side.
struct DebtPaymentRow {
  qint64 invoiceId = 0;
  qint64 customerId = 0;
  qint64 methodId = 0;
  QString methodName;
  qint64 closureId = 0;
  std::optional<qint64> workShiftId;
  std::optional<qint64> userId;
  std::int64_t amountCents = 0;
  QDateTime at;
};

// The invoice is voided, gone, or its stored balance no longer covers the amount.
class StaleBalanceError : public std::runtime_error {
public:
  StaleBalanceError();
  static const char* const kMessage;  // "La factura ya no tiene ese saldo pendiente."
};

// Worker side, inside the caller's transaction: the balance, the credit
// payment and the cash movement, in this order.
void recordDebtPayment(AppDatabase& db, const DebtPaymentRow& row);

// The typed amount: commas dropped, blanks trimmed, 0 when it does not read.
double typedAmount(const QString& text);
// An amount formatted with two decimals and read back, in cents.
std::int64_t roundedCents(double amount);
// The methods offered: all but those whose lower-cased name contains "credito".
QList<PaymentMethodModel> offeredMethods(const QList<PaymentMethodModel>& methods);

struct DebtPaymentOutcome {
  enum class Kind { recorded, noRegister, invalidAmount, noMethod, stale, failed };
  Kind kind = Kind::failed;
  QString message;  // the note to show, empty when none
};

using ReceiptPrinter = std::function<QCoro::Task<void>(PaymentReceiptInput, BillingPreviewModel)>;

// The whole confirmation: register and amount checks, the transaction, the
// receipt (a failure of it is only logged) and, once recorded, the invoice
// list and the shift totals invalidated.
QCoro::Task<DebtPaymentOutcome> processDebtPayment(Ref ref, InvoiceModel invoice, QString customerName,
                                                   QString amountText, std::optional<qint64> methodId,
                                                   QList<PaymentMethodModel> offered, ReceiptPrinter print);

}  // namespace receivables
