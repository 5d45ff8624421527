/*
 * Prints the receipt of a stored sale. handleAutoPrint first settles whether to print, then reads
 * the invoice and its items back from the database, adds the names and the currency symbol, and
 * passes a ReceiptPrintJob to the sales port. It works while the counter may already be on the
 * next sale, so the sale's own data comes in as arguments or from the database, not from the cart.
 * Exceptions end here in the console and the log.
 */
#include "state/sale/checkout_printer_service.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/format/app_currencies.h"
#include "data/sale/invoice_item_repository.h"
#include "data/sale/invoice_repository.h"
#include "domain/sale/payment_method_kind.h"
#include "services/log/local_log_service.h"
#include "state/shell/data_access_providers.h"
#include "state/sale/payment_method_provider.h"
#include "state/sale/sales_port.h"
#include "store/engine/app_database.h"

#include <QVariantMap>

QVariantList CheckoutPrinterService::paymentRecords(const QList<PaymentEntry>& entries,
                                                    const PaymentMethodNotifier& methods) {
  QVariantList out;
  for (const PaymentEntry& entry : entries) {
    // The name is tried in order: by id, from the entry, then the cash name. An id that methods
    // doesn't know falls through to the entry's own name.
    std::optional<QString> name;
    if (entry.methodId) name = methods.nameOf(*entry.methodId);
    if (!name) name = entry.methodName.isEmpty() ? QString(kCashMethodName) : entry.methodName;
    out.append(QVariantMap{{QStringLiteral("method"), *name}, {QStringLiteral("amount"), entry.amount}});
  }
  return out;
}

QCoro::Task<void> CheckoutPrinterService::handleAutoPrint(QPointer<QObject> view, QString customerName,
                                                          qint64 invoiceId, PaymentDialogResult result, Ref ref) {
  try {
    LocalLogService::log(QStringLiteral("🖨️ Leyendo settings de impresión..."));
    SalesPort& port = ref.read(salesPortProvider);
    const std::optional<bool> autoPrint = port.billingAutoPrint();
    // Without the billing setting nothing prints, whatever the dialog chose.
    if (!autoPrint) {
      LocalLogService::log(QStringLiteral("🖨️ Settings nulos, abortando."));
      co_return;
    }
    // A choice made in the dialog wins both ways: false suppresses the receipt even when automatic
    // printing is on.
    const bool print = result.printReceipt.value_or(*autoPrint);
    if (!print) {
      LocalLogService::log(QStringLiteral("🖨️ Impresión omitida por configuración (autoPrint: false)"));
      co_return;
    }
    if (!port.printDesignLoaded()) co_return;

    const auto invoice = co_await ref.read(invoiceRepositoryProvider).run([invoiceId](InvoiceRepository& r) {
      return r.getInvoiceById(invoiceId);
    });
    const auto rows = co_await ref.read(invoiceItemRepositoryProvider).run([invoiceId](InvoiceItemRepository& r) {
      return r.getItemsWithProductName(invoiceId);
    });
    // The container may have closed during the two reads, and ref must not be read after that.
    if (!ref.isValid()) co_return;

    // Read again after the suspensions instead of reusing the earlier reference.
    SalesPort& current = ref.read(salesPortProvider);
    const auto user = current.signedInUser();
    QVariantList items;
    for (const InvoiceItemNameRow& row : rows)
      items.append(QVariantMap{{QStringLiteral("name"), row.name.isEmpty() ? QStringLiteral("Producto") : row.name},
                               {QStringLiteral("quantity"), row.quantity},
                               {QStringLiteral("price"), row.price},
                               {QStringLiteral("total"), row.total}});
    const QVariantList payments = paymentRecords(result.payments, ref.read(paymentMethodProvider));
    // With no stored invoice there is nothing to print, and the run ends without a message.
    if (!invoice) co_return;

    ReceiptPrintJob job;
    // The customer's name comes from the checkout and the seller's from the current session, with
    // "Usuario" when nobody is signed in.
    job.invoice = invoice->copyWith(customerName, std::nullopt, std::nullopt, std::nullopt,
                                    user ? user->username : QStringLiteral("Usuario"));
    job.items = items;
    job.payments = payments;
    LocalLogService::log(QStringLiteral("🖨️ Enviando comando a BillingPrinterHelper.printInvoice..."));
    const auto settings = current.generalSettings();
    // Missing settings and a missing currency code both lead to CRC.
    const QString code = settings && settings->currencyCode ? *settings->currencyCode : QStringLiteral("CRC");
    job.currencySymbol = AppCurrencies::byCode(code).symbol;
    co_await current.printInvoice(view, std::move(job));
    LocalLogService::log(QStringLiteral("✅🖨️ Comando de impresión finalizado."));
  } catch (...) {
    // The sale is already stored, so the error is reported and not passed on to the checkout.
    const QString error = currentExceptionText();
    Console::print(QStringLiteral("⚠️ Error impresión: ") + error);
    LocalLogService::log(QStringLiteral("⚠️ Error en rutina de impresión (no crítico)"), error);
  }
}
