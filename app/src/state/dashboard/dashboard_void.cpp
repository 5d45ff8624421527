/*
 * Voids one invoice in the signed-in user's name and turns an exception from the void into a log
 * entry plus a text for the cashier.
 */
#include "state/dashboard/dashboard_void.h"

#include "base/async/detach.h"
#include "services/log/local_log_service.h"
#include "state/sale/invoice_provider.h"
#include "state/sale/payment_provider.h"
#include "state/sale/sales_port.h"
#include "state/sale/checkout_utils.h"

const char* const DashboardVoid::kLogFailed = "❌ Error al anular la venta #";

QCoro::Task<std::optional<QString>> DashboardVoid::run(Ref ref, qint64 invoiceId) {
  std::optional<qint64> userId;
  // With nobody signed in the id stays empty and the void still goes ahead without one.
  if (const auto user = ref.read(salesPortProvider).signedInUser()) userId = user->id;
  std::exception_ptr failure;
  try {
    // Through the holder only when one holds every invoice already.
    auto voiding = InvoiceNotifier::voidWithReversal(ref, invoiceId, userId);
    co_await std::move(voiding);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    QString technical;
    // Rethrown and caught at once because currentExceptionText reads the exception being handled.
    // The log gets this technical text, while the cashier's text is made from the same pointer.
    try {
      std::rethrow_exception(failure);
    } catch (...) {
      technical = currentExceptionText();
    }
    LocalLogService::log(QString::fromUtf8(kLogFailed) + QString::number(invoiceId), technical);
    co_return QStringLiteral("Error: ") + CheckoutUtils::cashierErrorText(failure);
  }
  // The container may have gone during the wait, and then there is no cache to clean. The void
  // stands, so the answer is still success.
  if (ref.isValid()) ref.read(paymentProvider).forgetInvoice(invoiceId);
  co_return std::nullopt;
}
