#include "state/sale/checkout_printer_service.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/format/app_currencies.h"
#include "data/sale/invoice_item_dao.h"
#include "data/sale/invoice_item_repository.h"
#include "data/sale/invoice_repository.h"
#include "services/log/local_log_service.h"
#include "state/shell/data_access_providers.h"
#include "state/sale/payment_method_provider.h"
#include "state/sale/sales_port.h"
#include "store/engine/app_database.h"

QVariantList CheckoutPrinterService::paymentRecords(const QVariantList& entries, const PaymentMethodNotifier& methods) {
  QVariantList out;
  for (const QVariant& e : entries) {
    const QVariantMap entry = e.toMap();
    std::optional<QString> name;
    const QVariant id = entry.value(QStringLiteral("methodId"));
    if (id.isValid() && !id.isNull()) name = methods.nameOf(id.toLongLong());
    if (!name) {
      const QString own = entry.value(QStringLiteral("methodName")).toString();
      name = own.isEmpty() ? QStringLiteral("Efectivo") : own;
    }
    const QVariant amount = entry.value(QStringLiteral("amount"));
    out.append(QVariantMap{{QStringLiteral("method"), *name},
                           {QStringLiteral("amount"), amount.isValid() ? amount.toDouble() : 0.0}});
  }
  return out;
}

QCoro::Task<void> CheckoutPrinterService::handleAutoPrint(QPointer<QObject> view, QString customerName,
                                                          qint64 invoiceId, QVariantMap result, Ref ref) {
  try {
    LocalLogService::log(QStringLiteral("🖨️ Leyendo settings de impresión..."));
    SalesPort& port = ref.read(salesPortProvider);
    const std::optional<bool> autoPrint = port.billingAutoPrint();
    if (!autoPrint) {
      LocalLogService::log(QStringLiteral("🖨️ Settings nulos, abortando."));
      co_return;
    }
    const bool print = result.contains(QStringLiteral("printReceipt"))
                           ? result.value(QStringLiteral("printReceipt")).toBool()
                           : *autoPrint;
    if (!print) {
      LocalLogService::log(QStringLiteral("🖨️ Impresión omitida por configuración (autoPrint: false)"));
      co_return;
    }
    if (!port.printDesignLoaded()) co_return;

    const auto invoice =
        co_await ref.read(invoiceRepositoryProvider).run([invoiceId](InvoiceRepository& r) { return r.getInvoiceById(invoiceId); });
    const auto rows = co_await ref.read(invoiceItemRepositoryProvider).run([invoiceId](InvoiceItemRepository& r) {
      return r.getItemsWithProductName(invoiceId);
    });
    if (!ref.isValid()) co_return;

    SalesPort& current = ref.read(salesPortProvider);
    const auto user = current.signedInUser();
    QVariantList items;
    for (const InvoiceItemNameRow& row : rows)
      items.append(QVariantMap{{QStringLiteral("name"), row.name.isEmpty() ? QStringLiteral("Producto") : row.name},
                               {QStringLiteral("quantity"), row.quantity},
                               {QStringLiteral("price"), row.price},
                               {QStringLiteral("total"), row.total}});
    const QVariantList payments =
        paymentRecords(result.value(QStringLiteral("payments")).toList(), ref.read(paymentMethodProvider));
    if (!invoice) co_return;

    ReceiptPrintJob job;
    job.invoice = invoice->copyWith(customerName, std::nullopt, std::nullopt, std::nullopt,
                                    user ? user->username : QStringLiteral("Usuario"));
    job.items = items;
    job.payments = payments;
    LocalLogService::log(QStringLiteral("🖨️ Enviando comando a BillingPrinterHelper.printInvoice..."));
    const auto settings = current.generalSettings();
    const QString code = settings && settings->currencyCode ? *settings->currencyCode : QStringLiteral("CRC");
    job.currencySymbol = AppCurrencies::byCode(code).symbol;
    co_await current.printInvoice(view, std::move(job));
    LocalLogService::log(QStringLiteral("✅🖨️ Comando de impresión finalizado."));
  } catch (...) {
    const QString error = currentExceptionText();
    Console::print(QStringLiteral("⚠️ Error impresión: ") + error);
    LocalLogService::log(QStringLiteral("⚠️ Error en rutina de impresión (no crítico)"), error);
  }
}
