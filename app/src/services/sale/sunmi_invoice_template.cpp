/*
 * Prints an invoice on the built-in printer as a sequence of text lines and column rows. Each
 * printer call is awaited before the next, so the order of the statements is the order on the
 * paper. Exceptions are not caught here: a failing call ends the ticket and reaches whoever awaits
 * it. The layout follows the roll PDF closely and the payment text comes from the same function,
 * but the accepted item keys and some fallbacks differ.
 */
#include "services/sale/sunmi_invoice_template.h"

#include "base/format/date_format.h"
#include "base/platform/sunmi_channel.h"
#include "services/sale/billing_pdf.h"
#include "services/printing/format_helper.h"
#include "services/printing/sunmi_printer_service.h"
#include "services/printing/sunmi_ticket.h"

#include <nlohmann/json.hpp>

namespace {

using TextAlign = SunmiTextStyle::Align;

// Anything but an exact "right" or "left" is centred, as on the PDF. The result applies to the
// lines down to the invoice number, not to the body.
TextAlign sunmiHeaderAlign(const QString& alignment) {
  if (alignment == u"right") return TextAlign::Right;
  if (alignment == u"left") return TextAlign::Left;
  return TextAlign::Center;
}

// The first of two keys that is present (and not null).
const char* keyOf(const nlohmann::ordered_json& item, const char* preferred, const char* other) {
  // A null counts as absent: {"cant": null, "quantity": 2} reads 2. The second key is returned
  // even if it is missing too, and the defaults given to FormatHelper then apply.
  if (item.is_object()) {
    const auto it = item.find(preferred);
    if (it != item.end() && !it->is_null()) return preferred;
  }
  return other;
}

// A missing or empty name prints its stand-in, as on the PDF invoice.
QString orStandIn(const std::optional<QString>& name, QString standIn) {
  return name && !name->isEmpty() ? *name : standIn;
}

}  // namespace

QString SunmiInvoiceTemplate::paymentMethodsString(const std::vector<nlohmann::ordered_json>& payments) {
  return billingPaymentMethods(payments);
}

// Makes no connection check of its own: BillingPrinterHelper calls this after
// SunmiPrinterService::initPrinter has answered true.
QCoro::Task<void> SunmiInvoiceTemplate::printInvoice(QString currencySymbol, InvoiceModel invoice,
                                                     std::vector<nlohmann::ordered_json> items,
                                                     BillingPreviewModel design,
                                                     std::vector<nlohmann::ordered_json> payments) {
  const SunmiChannel printer;
  const TextAlign header = sunmiHeaderAlign(design.alignment);
  const QString& sym = currencySymbol;

  co_await printer.initPrinter();
  co_await printer.printText(design.businessName.isEmpty() ? QStringLiteral("TU NEGOCIO") : design.businessName,
                             sunmiStyle(34, header, true));
  if (!design.phone.isEmpty())
    co_await printer.printText(QStringLiteral("Tel: ") + design.phone, sunmiStyle(24, header));
  if (!design.address.isEmpty()) co_await printer.printText(design.address, sunmiStyle(24, header));
  co_await printer.printText(QStringLiteral("Factura N° ") + QString::number(invoice.id), sunmiStyle(28, header, true));
  co_await printer.printSeparatorLine();

  // A 12-hour pattern, where the roll PDF prints 24 hours: 15:05 shows as 03:05 with the half of
  // the day after it.
  const QString date = formatDateTime(invoice.date.toLocalTime(), u"dd/MM/yyyy hh:mm a");
  co_await printer.printText(QStringLiteral("Fecha: ") + date, sunmiStyle(24));
  const QString customer = orStandIn(invoice.customerName, QStringLiteral("Consumidor final"));
  co_await printer.printText(QStringLiteral("Cliente: ") + customer, sunmiStyle(24));
  const QString user = orStandIn(invoice.userName, QStringLiteral("Administrador"));
  co_await printer.printText(QStringLiteral("Cajero: ") + user, sunmiStyle(24));
  co_await printer.printText(QStringLiteral("Pago: ") + paymentMethodsString(payments),
                             sunmiStyle(24, TextAlign::Left, true));
  co_await printer.printSeparatorLine();

  if (design.showColumnHeaders) {
    // The item rows below use the same widths 5, 2, 3 and 3 and the same two switches; change both
    // together, or the titles leave their columns.
    QList<SunmiColumn> row{sunmiColumn(QStringLiteral("Producto"), 5, TextAlign::Left, 24, true)};
    if (design.showQuantity) row << sunmiColumn(QStringLiteral("Cant"), 2, TextAlign::Center, 24, true);
    if (design.showUnitPrice) row << sunmiColumn(QStringLiteral("Precio"), 3, TextAlign::Center, 24, true);
    row << sunmiColumn(QStringLiteral("Total"), 3, TextAlign::Right, 24, true);
    co_await printer.printColumns(row);
  }
  if (items.empty()) {
    co_await printer.printText(QStringLiteral("Sin productos"), sunmiStyle(24, TextAlign::Center));
  } else {
    for (const nlohmann::ordered_json& item : items) {
      // Two spellings of the keys are accepted, and a non-null "cant", "precio" or "prod" wins.
      // Records from invoiceItemRecords carry the other spelling.
      const char* qtyKey = keyOf(item, "cant", "quantity");
      const char* priceKey = keyOf(item, "precio", "price");
      // A missing quantity counts as 1 and a missing price as 0. Without "total", {"cant": 2,
      // "precio": 1.5} gives 3.00, and {"precio": 1.5} alone gives 1.50.
      const double qty = FormatHelper::number(item, qtyKey, 1);
      const double price = FormatHelper::number(item, priceKey, 0);
      const double total = FormatHelper::number(item, "total", qty * price);
      QList<SunmiColumn> row{sunmiColumn(
          FormatHelper::text(item, keyOf(item, "prod", "name"), QStringLiteral("Producto")), 5, TextAlign::Left)};
      // Read with the key chosen above; the fallback "1" agrees with the quantity used in the
      // product.
      if (design.showQuantity)
        row << sunmiColumn(FormatHelper::asWritten(item, qtyKey, QStringLiteral("1")), 2, TextAlign::Center);
      if (design.showUnitPrice) row << sunmiColumn(FormatHelper::money(price, sym), 3, TextAlign::Center);
      row << sunmiColumn(FormatHelper::money(total, sym), 3, TextAlign::Right);
      co_await printer.printColumns(row);
    }
  }
  co_await printer.printSeparatorLine();

  // Rows are built before each await (GCC 12 mishandles braced temporaries across a suspension).
  if (design.showSubtotal) {
    const QList<SunmiColumn> row{sunmiColumn(QStringLiteral("Subtotal:"), 6, TextAlign::Left),
                                 sunmiColumn(FormatHelper::money(invoice.subtotal, sym), 6, TextAlign::Right)};
    co_await printer.printColumns(row);
  }
  if (design.showIva) {
    const QList<SunmiColumn> row{sunmiColumn(QStringLiteral("IVA (13%):"), 6, TextAlign::Left),
                                 sunmiColumn(FormatHelper::money(invoice.tax, sym), 6, TextAlign::Right)};
    co_await printer.printColumns(row);
  }
  // At size 30 the amount gets 7 of the 12 parts, which leaves a large total more room than an
  // even split.
  const QList<SunmiColumn> totalRow{sunmiColumn(QStringLiteral("TOTAL:"), 5, TextAlign::Left, 30, true),
                                    sunmiColumn(FormatHelper::money(invoice.total, sym), 7, TextAlign::Right, 30,
                                                true)};
  co_await printer.printColumns(totalRow);
  co_await printer.printSeparatorLine();

  // An empty footer message prints nothing here, while the PDF falls back to its thanks line.
  if (!design.footerMessage.isEmpty())
    co_await printer.printText(design.footerMessage, sunmiStyle(24, TextAlign::Center));
  co_await printer.printText(QStringLiteral("Factura generada por Tallora POS"),
                             sunmiStyle(24, TextAlign::Center, true));
  // Comes after the last text; a failure here also reaches the caller, which then goes on to the
  // PDF.
  co_await SunmiPrinterService::finishAndCut();
}
