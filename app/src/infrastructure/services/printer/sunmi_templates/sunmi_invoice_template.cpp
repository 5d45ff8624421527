/*
 * Prints an invoice ticket from top to bottom: business heading, invoice data, items, totals and
 * footer. Each line is its own awaited printer call, so the order of the awaits is the order on
 * paper, and an exception in one leaves the rest unprinted. The design switches optional lines and
 * columns on or off, while the small helpers build styles and choose item keys and fallback texts.
 * initPrinter() has to come first and finishAndCut() last.
 */
#include "infrastructure/services/printer/sunmi_templates/sunmi_invoice_template.h"

#include "core/format/date_format.h"
#include "core/platform/sunmi_channel.h"
#include "infrastructure/services/printer/helpers/billing_pdf.h"
#include "infrastructure/services/printer/helpers/format_helper.h"
#include "infrastructure/services/printer/sunmi_printer_service.h"

#include <nlohmann/json.hpp>

namespace {

using Align = SunmiTextStyle::Align;

SunmiTextStyle style(int size, Align align = Align::Left, bool bold = false) {
  SunmiTextStyle s;
  s.fontSize = size;
  s.align = align;
  s.bold = bold;
  return s;
}

// `width` is a share of the row, not a number of characters; a column's real width depends on the
// other columns beside it.
SunmiColumn column(QString text, int width, Align align, int size = 24, bool bold = false) {
  return SunmiColumn{std::move(text), width, style(size, align, bold)};
}

// The match is exact and case-sensitive, so "Right", an empty text or anything unknown is centred.
Align headerAlign(const QString& alignment) {
  if (alignment == u"right") return Align::Right;
  if (alignment == u"left") return Align::Left;
  return Align::Center;
}

// The first of two keys that is present (and not null).
const char* keyOf(const nlohmann::ordered_json& item, const char* preferred, const char* other) {
  // `other` is returned without a check; when neither key is there, the fallback the caller passes
  // along decides. {"cant": null, "quantity": 2} gives "quantity".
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
  // Shares the PDF invoice's text, so both name the payment methods alike.
  return billingPaymentMethods(payments);
}

// The parameters are taken by value because the coroutine outlives the call: the copies live in
// its frame until the last line is printed.
QCoro::Task<void> SunmiInvoiceTemplate::printInvoice(QString currencySymbol, InvoiceModel invoice,
                                                     std::vector<nlohmann::ordered_json> items,
                                                     BillingPreviewModel design,
                                                     std::vector<nlohmann::ordered_json> payments) {
  const SunmiChannel printer;
  // Applies to the lines down to the invoice number; the lines below it have fixed alignments.
  const Align header = headerAlign(design.alignment);
  // Refers to the copy in the coroutine frame, so it stays valid across the awaits.
  const QString& sym = currencySymbol;

  co_await printer.initPrinter();
  co_await printer.printText(design.businessName.isEmpty() ? QStringLiteral("TU NEGOCIO") : design.businessName,
                             style(34, header, true));
  if (!design.phone.isEmpty()) co_await printer.printText(QStringLiteral("Tel: ") + design.phone, style(24, header));
  if (!design.address.isEmpty()) co_await printer.printText(design.address, style(24, header));
  co_await printer.printText(QStringLiteral("Factura N° ") + QString::number(invoice.id), style(28, header, true));
  co_await printer.printSeparatorLine();

  // Converted to local time so the ticket shows the time at the till, whatever zone the date is
  // held in.
  const QString date = formatDateTime(invoice.date.toLocalTime(), u"dd/MM/yyyy hh:mm a");
  co_await printer.printText(QStringLiteral("Fecha: ") + date, style(24));
  const QString customer = orStandIn(invoice.customerName, QStringLiteral("Consumidor final"));
  co_await printer.printText(QStringLiteral("Cliente: ") + customer, style(24));
  const QString user = orStandIn(invoice.userName, QStringLiteral("Administrador"));
  co_await printer.printText(QStringLiteral("Cajero: ") + user, style(24));
  co_await printer.printText(QStringLiteral("Pago: ") + paymentMethodsString(payments), style(24, Align::Left, true));
  co_await printer.printSeparatorLine();

  if (design.showColumnHeaders) {
    // The widths 5, 2, 3 and 3 and the two optional columns must match the item rows below, or the
    // headings no longer stand over their values. With both options off the shares are 5 and 3,
    // and the remaining columns widen.
    QList<SunmiColumn> row{column(QStringLiteral("Producto"), 5, Align::Left, 24, true)};
    if (design.showQuantity) row << column(QStringLiteral("Cant"), 2, Align::Center, 24, true);
    if (design.showUnitPrice) row << column(QStringLiteral("Precio"), 3, Align::Center, 24, true);
    row << column(QStringLiteral("Total"), 3, Align::Right, 24, true);
    co_await printer.printColumns(row);
  }
  if (items.empty()) {
    co_await printer.printText(QStringLiteral("Sin productos"), style(24, Align::Center));
  } else {
    for (const nlohmann::ordered_json& item : items) {
      // Items may use either set of key names. The choice is made per key, so one item may mix
      // "cant" with "price".
      const char* qtyKey = keyOf(item, "cant", "quantity");
      const char* priceKey = keyOf(item, "precio", "price");
      const double qty = FormatHelper::number(item, qtyKey, 1);
      const double price = FormatHelper::number(item, priceKey, 0);
      // The item's own total takes precedence; the product is only the fallback. Without one, 2
      // units at 1.50 give 3.00.
      const double total = FormatHelper::number(item, "total", qty * price);
      QList<SunmiColumn> row{
          column(FormatHelper::text(item, keyOf(item, "prod", "name"), QStringLiteral("Producto")), 5, Align::Left)};
      // The quantity is printed in the item's own form; the number in `qty` serves only the
      // fallback total above.
      if (design.showQuantity) row << column(FormatHelper::asWritten(item, qtyKey, QStringLiteral("1")), 2, Align::Center);
      if (design.showUnitPrice) row << column(FormatHelper::money(price, sym), 3, Align::Center);
      row << column(FormatHelper::money(total, sym), 3, Align::Right);
      co_await printer.printColumns(row);
    }
  }
  co_await printer.printSeparatorLine();

  // Rows are built before each await (GCC 12 mishandles braced temporaries across a suspension).
  if (design.showSubtotal) {
    // This amount and the two below come from the invoice and are not added up from the items, so
    // hiding a line changes no other figure.
    const QList<SunmiColumn> row{column(QStringLiteral("Subtotal:"), 6, Align::Left),
                                 column(FormatHelper::money(invoice.subtotal, sym), 6, Align::Right)};
    co_await printer.printColumns(row);
  }
  if (design.showIva) {
    const QList<SunmiColumn> row{column(QStringLiteral("IVA (13%):"), 6, Align::Left),
                                 column(FormatHelper::money(invoice.tax, sym), 6, Align::Right)};
    co_await printer.printColumns(row);
  }
  // Printed whatever the design hides. The shares 5 and 7 add up to 12 like the 6 and 6 above, but
  // leave more room for the amount in the larger size 30.
  const QList<SunmiColumn> totalRow{column(QStringLiteral("TOTAL:"), 5, Align::Left, 30, true),
                                    column(FormatHelper::money(invoice.total, sym), 7, Align::Right, 30, true)};
  co_await printer.printColumns(totalRow);
  co_await printer.printSeparatorLine();

  if (!design.footerMessage.isEmpty()) co_await printer.printText(design.footerMessage, style(24, Align::Center));
  co_await printer.printText(QStringLiteral("Factura generada por Tallora POS"), style(24, Align::Center, true));
  // Must stay last, since whatever is printed after the cut would land on the next ticket.
  co_await SunmiPrinterService::finishAndCut();
}
