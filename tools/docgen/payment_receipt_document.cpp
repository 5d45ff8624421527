// "payment-receipt": the two-copy receipt of a payment on a credit sale, from
// a fixture with "currencySymbol", "design", "customerName", "invoiceId",
// "paymentMethod", "previousBalance", "amountPaid" and "printedAt"
// (fixtures/payment_receipt.json; a long method name and large amounts:
// fixtures/payment_receipt_long_method.json). The paper is --paper: "58mm" and "80mm"
// are rolls, anything else A4.

#include "billing_fixtures.h"

#include "services/receivables/payment_pdf.h"

#include <QDateTime>

namespace {

using namespace docgen_fixtures;

doc::Document receipt(const DocgenRequest& r) {
  PaymentReceiptInput in;
  in.currencySymbol = text(r.fixture, "currencySymbol");
  in.customerName = text(r.fixture, "customerName", QStringLiteral("Consumidor final"));
  in.invoiceId = qint64(number(r.fixture, "invoiceId", 1));
  in.paymentMethod = text(r.fixture, "paymentMethod", QStringLiteral("Efectivo"));
  in.previousBalance = number(r.fixture, "previousBalance");
  in.amountPaid = number(r.fixture, "amountPaid");
  in.remainingBalance = in.previousBalance - in.amountPaid;
  const QDateTime at = QDateTime::fromString(text(r.fixture, "printedAt"), Qt::ISODate);
  return generatePaymentReceiptPdf(in, design(r), at);
}

const DocgenRegistration paymentReceiptRegistration("payment-receipt", "Comprobante de abono (dos copias)",
                                                    DocgenSyncBuilder(receipt));

}  // namespace
