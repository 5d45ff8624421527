/*
 * Reprints a stored sale in three stages: it checks that the sales port has its settings, reads
 * the sale in one database run, and hands the port a finished print job. The rows come back
 * together in a ReprintedSale, and itemRecords and paymentRecords turn them into the maps the job
 * carries. Both helpers are pure and touch neither port nor database. Because the coroutine waits
 * between reading and printing, whatever it took from the ref before the wait is fetched again
 * afterwards.
 */
#include "state/sale/invoice_reprint_service.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/format/app_currencies.h"
#include "domain/sale/invoice_model.h"
#include "domain/sale/payment_method_model.h"
#include "domain/sale/payment_model.h"
#include "store/engine/app_database.h"
#include "data/sale/invoice_item_repository.h"
#include "data/sale/invoice_repository.h"
#include "data/sale/payment_method_repository.h"
#include "data/sale/payment_repository.h"
#include "state/shell/app_database_provider.h"
#include "state/shell/data_access_providers.h"
#include "state/sale/sales_port.h"

const char* const InvoiceReprintService::kNoBillingSettings = "No hay configuración de facturación.";
const char* const InvoiceReprintService::kNoPrintDesign = "No hay configuración visual de factura.";
const char* const InvoiceReprintService::kNoInvoice = "No se encontró la factura.";
const char* const InvoiceReprintService::kCreditLine = "Crédito / Cuenta por Cobrar";

namespace {

// What the database run carries back. An empty invoice means the three lists were not read, so it
// must be tested before they are used.
struct ReprintedSale {
  std::optional<InvoiceModel> invoice;
  std::vector<InvoiceItemNameRow> items;
  std::vector<PaymentModel> payments;
  std::vector<PaymentMethodModel> methods;
};

}  // namespace

QVariantList InvoiceReprintService::itemRecords(const std::vector<InvoiceItemNameRow>& rows) {
  QVariantList out;
  for (const InvoiceItemNameRow& row : rows)
    out.append(QVariantMap{{QStringLiteral("name"), row.name.isEmpty() ? QStringLiteral("Producto") : row.name},
                           {QStringLiteral("quantity"), row.quantity},
                           {QStringLiteral("price"), row.price},
                           {QStringLiteral("total"), row.total}});
  return out;
}

// Each payment takes the name of the first method with its id. A stored payment of 40 on a credit
// invoice with balance 60 gives two records: the method with 40, then kCreditLine with 60.
QVariantList InvoiceReprintService::paymentRecords(const InvoiceModel& invoice,
                                                   const std::vector<PaymentModel>& payments,
                                                   const std::vector<PaymentMethodModel>& methods) {
  QVariantList out;
  for (const PaymentModel& p : payments) {
    QString name = QStringLiteral("Desconocido");
    for (const PaymentMethodModel& m : methods)
      if (m.id == p.methodId) {
        name = m.name;
        break;
      }
    out.append(QVariantMap{{QStringLiteral("method"), name}, {QStringLiteral("amount"), p.amount}});
  }
  // A credit sale paid off since has balance 0 and prints no credit line.
  if (invoice.isCredit && invoice.balance > 0)
    out.append(QVariantMap{{QStringLiteral("method"), QString::fromUtf8(kCreditLine)},
                           {QStringLiteral("amount"), invoice.balance}});
  return out;
}

QCoro::Task<void> InvoiceReprintService::reprint(QPointer<QObject> view, qint64 invoiceId, Ref ref,
                                                 std::function<void(QString)> showError) {
  try {
    SalesPort& port = ref.read(salesPortProvider);
    // Both settings are checked before the database is touched, so a refused reprint reads
    // nothing.
    if (!port.billingAutoPrint()) {
      showError(QString::fromUtf8(kNoBillingSettings));
      co_return;
    }
    if (!port.printDesignLoaded()) {
      showError(QString::fromUtf8(kNoPrintDesign));
      co_return;
    }
    // One unit: the invoice, its lines, its stored payments and the methods.
    auto reading = ref.read(appDatabaseProvider).run([invoiceId](AppDatabase& d) {
      ReprintedSale s;
      s.invoice = d.member<InvoiceRepository>().getInvoiceById(invoiceId);
      if (!s.invoice) return s;
      s.items = d.member<InvoiceItemRepository>().getItemsWithProductName(invoiceId);
      s.payments = d.member<PaymentRepository>().getPaymentsByInvoice(invoiceId);
      s.methods = d.member<PaymentMethodRepository>().getAllMethods();
      return s;
    });
    const ReprintedSale sale = co_await std::move(reading);
    // The ref may have become invalid during the wait; the reprint then ends without a message,
    // and the ref is not read again.
    if (!ref.isValid()) co_return;
    if (!sale.invoice) {
      showError(QString::fromUtf8(kNoInvoice));
      co_return;
    }
    // The port is looked up again, since the reference taken before the wait may be stale by now.
    SalesPort& current = ref.read(salesPortProvider);
    ReceiptPrintJob job;
    job.invoice = *sale.invoice;
    job.items = itemRecords(sale.items);
    job.payments = paymentRecords(*sale.invoice, sale.payments, sale.methods);
    const auto settings = current.generalSettings();
    // Missing settings and settings without a currency both fall back to CRC.
    const QString code = settings && settings->currencyCode ? *settings->currencyCode : QStringLiteral("CRC");
    job.currencySymbol = AppCurrencies::byCode(code).symbol;
    // The printer's own failure message belongs where the reprint was asked for.
    job.showError = showError;
    auto print = current.printInvoice(view, std::move(job));
    // Awaited inside the try, so an exception from printing also reaches showError.
    co_await std::move(print);
  } catch (...) {
    const QString error = currentExceptionText();
    Console::print(QStringLiteral("❌ Error al reimprimir: ") + error);
    showError(QStringLiteral("Error al reimprimir: ") + error);
  }
}
