/*
 * Builds the two-page payment receipt and passes it to the PDF print path. A print request first
 * turns the input and the design into a document, in which one layout routine runs twice with a
 * different first line. The finished document then moves into the hand-off together with a
 * filtered printer name. Errors raised while building are caught before the hand-off and returned
 * as an outcome. Nothing is kept between calls: paper, business data and printer all come from the
 * design passed in.
 */
#include "services/receivables/payment_pdf.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/format/date_format.h"
#include "base/time/time_source.h"
#include "services/printing/fit_text.h"
#include "services/printing/format_helper.h"
#include "services/printing/print_hand_off.h"

namespace {

using namespace doc;

TextStyle paymentStyle(double size, bool bold = false) { return TextStyle{.size = size, .bold = bold}; }

Block dashed() { return Rule().thickness(0.5).color(QColor(0, 0, 0)).dashed(3, 3).margin(4, 4); }

// The label keeps its width beside a long value, which wraps; an amount is
// kept whole, on its own line under the label when the rest cannot hold it.
Block labelValue(const QString& label, const QString& value, bool bold, bool amount = true) {
  return Row()
      .intrinsic(Text(label, paymentStyle(10, bold)))
      .flex(Text(value, paymentStyle(10, bold)).right().keepWhole(amount))
      .spacing(4);
}

Block signature(const QString& who) {
  return Column{Spacer(35), Rule().thickness(0.5).color(QColor(0, 0, 0)).dashed(3, 3).length(120, Align::Center),
                Spacer(2), Text(who, paymentStyle(9)).center()};
}

Block copy(const QString& copyLine, const PaymentReceiptInput& in, const BillingPreviewModel& design,
           const QString& printedAt, double width) {
  const QString& sym = in.currencySymbol;
  Column c;
  c.add(Text(copyLine, paymentStyle(10, true)).center());
  c.add(Text(design.businessName.isEmpty() ? QStringLiteral("TU NEGOCIO") : design.businessName, paymentStyle(14, true))
            .center());
  if (!design.phone.isEmpty()) c.add(Text(QStringLiteral("Tel: ") + design.phone, paymentStyle(10)).center());
  c.add(Spacer(2));
  // The heading is fitted to the page's content width, which the caller passes: a 57 mm roll is
  // about 162 pt wide, and two margins of 10 pt leave about 142.
  c.add(fitOnOneLine(Text(QStringLiteral("COMPROBANTE DE ABONO"), paymentStyle(12, true)).center(), width));
  c.add(Text(QStringLiteral("Factura N° ") + QString::number(in.invoiceId), paymentStyle(11, true)).center());
  c.add(dashed());
  c.add(Text(QStringLiteral("Fecha: ") + printedAt, paymentStyle(10)));
  c.add(Text(QStringLiteral("Cliente: ") + in.customerName, paymentStyle(10)));
  c.add(dashed());
  // The three amounts are printed as they were handed in; no balance is worked out here.
  c.add(labelValue(QStringLiteral("Saldo Anterior:"), FormatHelper::money(in.previousBalance, sym), false));
  c.add(labelValue(QStringLiteral("Monto Abonado:"), FormatHelper::money(in.amountPaid, sym), true));
  // The second false turns off keepWhole: a payment method is text and may wrap, unlike the
  // amounts around it.
  c.add(labelValue(QStringLiteral("Método de Pago:"), in.paymentMethod, false, false));
  c.add(dashed());
  c.add(labelValue(QStringLiteral("Saldo Restante:"), FormatHelper::money(in.remainingBalance, sym), true));
  c.add(dashed());
  c.add(signature(QStringLiteral("Firma Encargado")));
  c.add(signature(QStringLiteral("Firma Cliente")));
  c.add(Spacer(12));
  c.add(Text(QStringLiteral("Gracias por su pago"), paymentStyle(10)).center());
  c.add(Text(QStringLiteral("Generado por Tallora POS"), paymentStyle(8, true)).center());
  return c.spacing(2);
}

}  // namespace

doc::PageSpec paymentReceiptPageSpec(const QString& paperSize) {
  const Insets margins = Insets::all(10);
  if (paperSize == u"58mm") return PageSpec::rollMm(57, margins);
  if (paperSize == u"80mm") return PageSpec::rollMm(80, margins);
  return PageSpec::a4(margins);
}

doc::Document generatePaymentReceiptPdf(const PaymentReceiptInput& input, const BillingPreviewModel& design,
                                        QDateTime printedAt) {
  // Taken once, so both copies carry the same time.
  if (!printedAt.isValid()) printedAt = TimeSource::current().localNow();
  const QString stamp = formatDateTime(printedAt.toLocalTime(), u"dd/MM/yyyy hh:mm a");
  // The same page spec sizes the document and gives the copies their width, so the fitted heading
  // matches the paper.
  const doc::PageSpec page = paymentReceiptPageSpec(design.paperSize);
  doc::Document d(page);
  d.title(QStringLiteral("Comprobante de abono"));
  d.add(copy(QStringLiteral("*** COPIA LOCAL ***"), input, design, stamp, page.contentWidth()));
  d.add(PageBreak());
  d.add(copy(QStringLiteral("*** COPIA CLIENTE ***"), input, design, stamp, page.contentWidth()));
  return d;
}

QString paymentPdfPrinterName(const QString& printerName) {
  // The trimmed, lower-case form serves only for the comparison. " Sunmi " gives an empty name,
  // while " Caja 1 " comes back with its spaces and capitals.
  const QString n = printerName.trimmed().toLower();
  return n == u"ninguna" || n == u"sunmi" ? QString() : printerName;
}

QCoro::Task<PrintOutcome> PaymentPrinterHelper::printPayment(PrintContext context, PaymentReceiptInput input,
                                                             BillingPreviewModel design) {
  // Filled only when the layout succeeds, so an empty optional after the try block means that it
  // failed and that `error` holds the text.
  std::optional<doc::Document> document;
  QString error;
  try {
    // No time is passed, so both copies carry the moment of this call.
    document = generatePaymentReceiptPdf(input, design);
  } catch (...) {
    error = currentExceptionText();
  }
  if (!document) {
    Console::print(QStringLiteral("❌ Error al imprimir PDF de abono: ") + error);
    PrintOutcome failed;
    failed.failure = PrintOutcome::Failure::Layout;
    failed.error = error;
    co_return failed;
  }
  // The document is moved out here and must not be used afterwards.
  PrintOutcome outcome =
      co_await handOffPdf(std::move(*document), context, {}, paymentPdfPrinterName(design.printerName), true);
  co_return outcome;
}
