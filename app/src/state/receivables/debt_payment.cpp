/*
 * Takes a debt payment from typed text to stored rows and a receipt. processDebtPayment checks the
 * register, the amount and the method in that order, copies what the write needs into a
 * DebtPaymentRow and runs recordDebtPayment in one database transaction. Sums are compared and
 * subtracted as whole cents, and turned into doubles for storing and printing. A refusal or failed
 * write comes back as an outcome kind; after a successful write the receipt runs detached, so a
 * printing error does not turn a stored payment into a failure.
 */
#include "state/receivables/debt_payment.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/format/app_currencies.h"
#include "base/format/decimal_parser.h"
#include "base/time/time_source.h"
#include "domain/settings/general_settings_model.h"
#include "data/receivables/credit_payment_repository.h"
#include "data/register/cash_movement_repository.h"
#include "data/sale/invoice_repository.h"
#include "store/engine/app_database.h"
#include "state/shell/app_database_provider.h"
#include "state/access/auth_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/work_shift_providers.h"
#include "state/sale/invoice_provider.h"
#include "state/printing/billing_preview_provider.h"
#include "state/settings/general_settings_provider.h"
#include "services/log/user_error_text.h"

#include <QPointer>

namespace receivables {

const char* const StaleBalanceError::kMessage = "La factura ya no tiene ese saldo pendiente.";

StaleBalanceError::StaleBalanceError() : std::runtime_error(kMessage) {}

void recordDebtPayment(AppDatabase& db, const DebtPaymentRow& row) {
  const double amount = double(row.amountCents) / 100.0;
  // The balance goes first because its update is also the check: 0 means no invoice was changed,
  // and the throw rolls the transaction back before a payment or cash movement is added.
  if (db.member<InvoiceRepository>().payDownCreditBalance(row.invoiceId, amount, qint64(row.amountCents)) == 0)
    throw StaleBalanceError();
  db.member<CreditPaymentRepository>().add(row.customerId, row.invoiceId, row.methodId, row.closureId, amount,
                                           row.workShiftId, row.at, QStringLiteral("Abono de deuda"));
  db.member<CashMovementRepository>().addStoredAsGiven(row.closureId, amount, QStringLiteral("add"), row.methodId,
                                                       row.userId,
                                                       QStringLiteral("Abono Factura #") +
                                                           QString::number(row.invoiceId) + QStringLiteral(" (") +
                                                           row.methodName + QStringLiteral(")"),
                                                       row.at, row.workShiftId, false);
}

double typedAmount(const QString& text) {
  // "1,500.50" reads as 1500.5; unreadable text gives 0, which processDebtPayment refuses because
  // the amount must be above zero.
  return parseDecimal(QString(text).remove(QLatin1Char(',')).trimmed()).value_or(0.0);
}

// Going through two-decimal text removes binary noise: 0.1 + 0.2 becomes "0.30" and so 30 cents.
std::int64_t roundedCents(double amount) { return parseCents(QString::number(amount, 'f', 2)).value_or(0); }

QList<PaymentMethodModel> offeredMethods(const QList<PaymentMethodModel>& methods) {
  QList<PaymentMethodModel> out;
  for (const PaymentMethodModel& m : methods)
    if (!m.name.toLower().contains(QLatin1String("credito"))) out.append(m);
  return out;
}

namespace {

// Runs detached with nobody awaiting it, so standard exceptions end here as a console line. The
// arguments are taken by value to outlive the caller's frame.
QCoro::Task<void> printReceipt(ReceiptPrinter print, PaymentReceiptInput input, BillingPreviewModel design) {
  try {
    auto task = print(std::move(input), std::move(design));
    co_await std::move(task);
  } catch (const std::exception& e) {
    Console::print(QStringLiteral("⚠️ Error disparando impresión del comprobante: ") +
                   QString::fromUtf8(e.what()));
  }
}

}  // namespace

QCoro::Task<DebtPaymentOutcome> processDebtPayment(Ref ref, InvoiceModel invoice, QString customerName,
                                                   QString amountText, std::optional<qint64> methodId,
                                                   QList<PaymentMethodModel> offered, ReceiptPrinter print) {
  using Kind = DebtPaymentOutcome::Kind;
  const std::optional<FiscalClosureModel>& open = ref.read(fiscalClosureProvider).state().openClosure;
  // The id is copied out of the provider's state before the first await; 0 stands for no open
  // register.
  const qint64 closureId = open ? open->id : 0;
  if (closureId == 0) co_return DebtPaymentOutcome{Kind::noRegister, {}};
  const std::int64_t amountCents = roundedCents(typedAmount(amountText));
  const std::int64_t balanceCents = roundedCents(invoice.balance);
  // With a balance of 1500.50, typing "1,500.50" gives 150050 on both sides and is accepted, while
  // "1,500.51" gives 150051 and is refused.
  if (amountCents <= 0 || amountCents > balanceCents) co_return DebtPaymentOutcome{Kind::invalidAmount, {}};
  // Points into offered, which the coroutine holds by value, so it stays valid across the await
  // for the receipt below.
  const PaymentMethodModel* method = nullptr;
  for (const PaymentMethodModel& m : offered)
    if (methodId && m.id == *methodId) method = &m;
  if (!method) co_return DebtPaymentOutcome{Kind::noMethod, QStringLiteral("Por favor seleccione un método de pago.")};

  DebtPaymentRow row;
  row.invoiceId = invoice.id;
  row.customerId = invoice.customerId;
  row.methodId = method->id;
  row.methodName = method->name;
  row.closureId = closureId;
  row.amountCents = amountCents;
  // One timestamp serves both the credit payment and the cash movement.
  row.at = TimeSource::current().localNow();
  if (const auto& user = ref.read(authProvider).state().currentUser) row.userId = user->id;
  // Two absences are covered: the shift state has no value, or its value is no shift. Either way
  // the payment is stored without a shift id.
  if (const auto* shift = ref.read(currentWorkShiftProvider).state().valueOrNull(); shift && *shift)
    row.workShiftId = (*shift)->id;

  AppDatabase* db = &ref.read(appDatabaseProvider);
  try {
    auto task = db->transaction([row](AppDatabase& d) { recordDebtPayment(d, row); });
    co_await std::move(task);
  } catch (const StaleBalanceError&) {
    // The balance the user saw was out of date, so the invoices are read again before another try.
    ref.invalidate(invoiceProvider);
    co_return DebtPaymentOutcome{Kind::stale,
                                 QStringLiteral("Error al guardar: ") + QString::fromUtf8(StaleBalanceError::kMessage)};
  } catch (const std::exception&) {
    co_return DebtPaymentOutcome{Kind::failed, QStringLiteral("Error al guardar: ") +
                                                   userErrorTextLogged(QStringLiteral("❌ [Abonos] Error al guardar"))};
  }

  // The payment is stored: it is said at once, and the receipt (which may
  // wait seconds on the PDF viewer) goes on by itself.
  PaymentReceiptInput input;
  const GeneralSettingsModel* settings = ref.read(generalSettingsProvider).record();
  input.currencySymbol = AppCurrencies::byCode(settings ? settings->currencyCode : QStringLiteral("CRC")).symbol;
  input.customerName = customerName;
  input.invoiceId = invoice.id;
  input.paymentMethod = method->name;
  input.previousBalance = double(balanceCents) / 100.0;
  input.amountPaid = double(amountCents) / 100.0;
  // Subtracting cents keeps the receipt exact: 150050 less 50000 is 100050, passed on as 1000.50.
  input.remainingBalance = double(balanceCents - amountCents) / 100.0;
  const BillingPreviewModel* design = ref.read(billingPreviewProvider).record();
  detach(printReceipt(std::move(print), std::move(input), design ? *design : BillingPreviewModel::defaults()),
         QStringLiteral("processDebtPayment::print"));
  ref.invalidate(invoiceProvider);
  ref.invalidate(currentShiftTotalsProvider);
  co_return DebtPaymentOutcome{Kind::recorded, QStringLiteral("Abono registrado correctamente.")};
}

}  // namespace receivables
