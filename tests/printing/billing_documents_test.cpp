// The invoice and payment receipt documents: paper, content and order through
// the text of the laid-out pages, stand-in texts, sample data and money texts;
// and, where poppler's tools are installed, what comes back out of the PDF.

#include "pdf_tools.h"

#include "services/sale/billing_pdf.h"
#include "services/printing/format_helper.h"
#include "services/receivables/payment_pdf.h"
#include "services/printing/layout/document_layout.h"
#include "services/printing/layout/pdf_renderer.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <numeric>
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

// The total defaults to JSON null, and a null one is left out of the object altogether, so the
// documents meet an item without that key. Quantity and price are JSON values too, so a test can
// pass a text such as "3" as well as a number.
json item(const char* name, json quantity, json price, json total = nullptr) {
  json r = json::object();
  r["name"] = name;
  r["quantity"] = quantity;
  r["price"] = price;
  if (!total.is_null()) r["total"] = total;
  return r;
}

// A null method leaves the key out, the case that billingPaymentMethods() answers with "N/A". The
// amount is a constant 1.0 because the expected texts show the methods, not what was paid with
// each.
json payment(const char* method) {
  json r = json::object();
  if (method) r["method"] = method;
  r["amount"] = 1.0;
  return r;
}

// The column and total switches other than the headers keep the model's defaults. The tests that
// expect all four columns, the subtotal and the IVA line therefore depend on those defaults being
// on.
BillingPreviewModel design(const QString& paper) {
  BillingPreviewModel d;
  d.paperSize = paper;
  d.businessName = QStringLiteral("Panadería La Espiga");
  d.phone = QStringLiteral("2222-3333");
  d.address = QStringLiteral("Avenida 2");
  d.showColumnHeaders = true;
  d.footerMessage = QStringLiteral("¡Vuelva pronto!");
  return d;
}

// The amounts agree with the two items of sale(): 2 × 1500 + 3 × 1250 = 6750, 13% of that is
// 877.50, and together they make 7627.50. Change one and the expected texts of several tests
// change with it.
InvoiceModel invoice() {
  InvoiceModel inv;
  inv.id = 1234;
  // Day 5 and month 3 reveal a swapped order or a missing leading zero, and 14:07 tells a 24-hour
  // clock from a 12-hour one.
  inv.date = QDateTime(QDate(2025, 3, 5), QTime(14, 7));
  inv.subtotal = 6750;
  inv.tax = 877.5;
  inv.total = 7627.5;
  inv.customerName = QStringLiteral("Señora Muñoz");
  inv.userName = QStringLiteral("cajero1");
  return inv;
}

// One item carries its total and the other does not, so a table built from this input shows both
// the stored figure and the computed one, 3 × 1250 = 3750. Each call returns a fresh copy that a
// test may alter freely.
BillingPdfInput sale() {
  BillingPdfInput in;
  in.currencySymbol = QStringLiteral("₡");
  in.invoice = invoice();
  in.items = {item("Pan dulce", 2, 1500.0, 3000.0), item("Empanada de piña", 3, 1250.0)};
  in.payments = {payment("Efectivo"), payment("SINPE Móvil")};
  return in;
}

// Texts that share a line come back as one string joined by spaces, so a table row reads "Pan
// dulce 2 ₡1,500.00 ₡3,000.00". A name that wraps adds a line of its own after the row.
QStringList lines(const doc::Document& d, int page = 0) { return doc::layoutDocument(d).pages.at(page).textLines(); }

// Each expected line appears, in this order (other lines may lie between).
void expectInOrder(const QStringList& actual, const QStringList& expected) {
  // The search for each expected line starts just after the previous match. indexOf() compares
  // whole lines, so part of a line does not count as found.
  qsizetype at = 0;
  for (const QString& e : expected) {
    const qsizetype found = actual.indexOf(e, at);
    // A fatal assertion in a helper leaves only the helper: the remaining expected lines go
    // unchecked, but the calling test runs on.
    ASSERT_GE(found, 0) << "missing or out of order: " << e.toStdString() << "\nin:\n"
                        << actual.join(u'\n').toStdString();
    // Stepping past the match means that a line expected twice has to be there twice.
    at = found + 1;
  }
}

// Money arrives as text, double, optional or JSON, and each form has to end in the same shape:
// symbol, sign, grouped thousands, two decimals. A value that is missing or can't be read becomes
// zero instead of an error.
TEST(FormatHelper, MoneyTexts) {
  // A grouping comma in the input is accepted, and the single decimal is padded to two.
  EXPECT_EQ(FormatHelper::money(QStringLiteral("1,234.5"), u""), "1,234.50");
  EXPECT_EQ(FormatHelper::money(-1234.5, u"₡"), QStringLiteral("₡-1,234.50"));
  // A negative amount keeps its sign however small it is.
  EXPECT_EQ(FormatHelper::money(-0.001, u"₡"), QStringLiteral("₡-0.00"));
  // The value rounds to zero, yet the sign stays, with or without a symbol and for text as well as
  // numbers.
  EXPECT_EQ(FormatHelper::money(-0.001, u""), "-0.00");
  EXPECT_EQ(FormatHelper::money(QStringLiteral("-0.001"), u"$"), "$-0.00");
  EXPECT_EQ(FormatHelper::money(std::optional<double>(), u"$"), "$0.00");
  EXPECT_EQ(FormatHelper::money(json(nullptr), u"$"), "$0.00");
  EXPECT_EQ(FormatHelper::money(QStringLiteral("doce"), u"$"), "$0.00");
  EXPECT_EQ(FormatHelper::money(QStringLiteral("1e3"), u""), "0.00");  // no exponents in money texts
  // A JSON boolean is not a number here: true gives zero, not 1.
  EXPECT_EQ(FormatHelper::money(json(true), u"₡"), QStringLiteral("₡0.00"));
  EXPECT_EQ(FormatHelper::money(json("2,500"), u""), "2,500.00");
  EXPECT_EQ(FormatHelper::money(json(1234567.891), u""), "1,234,567.89");
  // 0.125 is exact in binary, so this is a true tie; rounding to the even digit would give 0.12.
  EXPECT_EQ(FormatHelper::money(0.125, u""), "0.13");  // halves away from zero
  EXPECT_EQ(FormatHelper::money(std::nan(""), u""), "0.00");
  // Values as the documents write them.
  EXPECT_EQ(FormatHelper::asWritten(item("x", 2, 1.0), "quantity"), "2");
  EXPECT_EQ(FormatHelper::asWritten(item("x", 2.5, 1.0), "quantity"), "2.5");
  EXPECT_EQ(FormatHelper::asWritten(item("x", "3", 1.0), "quantity"), "3");
  // The fallback text is used when the key is absent. A quantity that is present keeps its own
  // form: 2 gets no decimals, and the text "3" passes through as it is.
  EXPECT_EQ(FormatHelper::asWritten(json::object(), "quantity", QStringLiteral("0")), "0");
}

// "A4" is recognised in either case, but the roll names only as written: "58MM" is treated like an
// unknown name and gets the 80 mm roll, as an empty name does.
TEST(BillingPdf, PaperSelection) {
  // One row per stored paper name, with the page width and left margin in points that it should
  // lead to.
  struct Case {
    const char* paper;
    double width;
    bool roll;
    double left;
  };
  // 10 mm is 28.35 pt, so with the 28 pt added the A4 text starts 56.35 pt from the edge.
  const double a4Left = doc::mmToPt(10) + 28;
  const Case cases[] = {
      {"A4", doc::kA4Width, false, a4Left},
      {"a4", doc::kA4Width, false, a4Left},
      {"80mm", doc::kRoll80Width, true, doc::mmToPt(6.5)},
      {"58mm", doc::kRoll58Width, true, doc::mmToPt(2)},
      {"44mm", doc::kRoll44Width, true, doc::mmToPt(2)},
      {"58MM", doc::kRoll80Width, true, doc::mmToPt(6.5)},
      {"", doc::kRoll80Width, true, doc::mmToPt(6.5)},
      {"Carta", doc::kRoll80Width, true, doc::mmToPt(6.5)},
  };
  for (const Case& c : cases) {
    const doc::PageSpec spec = billingPageSpec(QString::fromUtf8(c.paper));
    EXPECT_NEAR(spec.width, c.width, 0.01) << c.paper;
    EXPECT_EQ(spec.isRoll(), c.roll) << c.paper;
    EXPECT_NEAR(spec.margins.left, c.left, 0.01) << c.paper;
    // The top margin depends only on the kind of paper: 2 mm on a roll, and 10 mm plus 40 pt on
    // A4.
    EXPECT_NEAR(spec.margins.top, c.roll ? doc::mmToPt(2) : doc::mmToPt(10) + 40, 0.01) << c.paper;
  }
  // The receipt: 57 mm for "58mm", A4 for 44 mm and anything unknown.
  EXPECT_NEAR(paymentReceiptPageSpec(QStringLiteral("58mm")).width, 161.57, 0.01);
  EXPECT_TRUE(paymentReceiptPageSpec(QStringLiteral("58mm")).isRoll());
  EXPECT_NEAR(paymentReceiptPageSpec(QStringLiteral("80mm")).width, 226.77, 0.01);
  EXPECT_FALSE(paymentReceiptPageSpec(QStringLiteral("44mm")).isRoll());
  // The receipt's fallback is the opposite of the invoice's: a roll name in the wrong case ends up
  // on A4, not on a roll.
  EXPECT_FALSE(paymentReceiptPageSpec(QStringLiteral("80MM")).isRoll());
  // This margin is 10 points, not 10 millimetres, and so much narrower than the invoice's A4
  // margin.
  EXPECT_NEAR(paymentReceiptPageSpec(QStringLiteral("A4")).margins.left, 10, 0.001);
}

// On the roll the phone comes before the address and the date carries its time. The A4 sheet
// reverses the first and drops the second, so the two lists can't be shared.
TEST(BillingPdf, RollInvoiceContentAndOrder) {
  const QStringList l = lines(generateBillingPreviewPdf(design(QStringLiteral("80mm")), sale()));
  expectInOrder(l, {QStringLiteral("Panadería La Espiga"), QStringLiteral("Tel: 2222-3333"),
                    QStringLiteral("Avenida 2"), QStringLiteral("Factura N° 1234"),
                    QStringLiteral("Fecha: 05/03/2025 14:07"), QStringLiteral("Cliente: Señora Muñoz"),
                    QStringLiteral("Cajero: cajero1"), QStringLiteral("Pago: Efectivo + SINPE Móvil"),
                    QStringLiteral("Producto Cant Precio Total"), QStringLiteral("Pan dulce 2 ₡1,500.00 ₡3,000.00"),
                    // no "total": quantity × price; a long name wraps inside its column
                    QStringLiteral("Empanada de 3 ₡1,250.00 ₡3,750.00"), QStringLiteral("piña"),
                    QStringLiteral("Subtotal: ₡6,750.00"), QStringLiteral("IVA (13%): ₡877.50"),
                    QStringLiteral("TOTAL: ₡7,627.50"), QStringLiteral("¡Vuelva pronto!"),
                    QStringLiteral("Factura generada por Tallora POS")});
  // The 44 mm roll uses the small sizes.
  const doc::LaidOutDocument small =
      doc::layoutDocument(generateBillingPreviewPdf(design(QStringLiteral("44mm")), sale()));
  // At 44 mm the body text is 7 pt and the invoice number 8 pt; the 58 and 80 mm rolls use a 9 pt
  // body.
  EXPECT_DOUBLE_EQ(small.pages[0].findText(QStringLiteral("Fecha: 05/03/2025 14:07"))->style.size, 7);
  EXPECT_DOUBLE_EQ(small.pages[0].findText(QStringLiteral("Factura N° 1234"))->style.size, 8);
}

TEST(BillingPdf, A4InvoiceContentAndOrder) {
  const QStringList l = lines(generateBillingPreviewPdf(design(QStringLiteral("A4")), sale()));
  // The title and the number sit side by side, centred on each other.
  expectInOrder(
      l, {QStringLiteral("Panadería La Espiga"), QStringLiteral("Avenida 2"), QStringLiteral("Tel: 2222-3333"),
          QStringLiteral("Factura N° 1234"), QStringLiteral("FACTURA DE VENTA"), QStringLiteral("Fecha: 05/03/2025"),
          QStringLiteral("Cliente: Señora Muñoz Cajero: cajero1"), QStringLiteral("Método de pago: Efectivo + SINPE"),
          QStringLiteral("Móvil"), QStringLiteral("Detalle de productos"),
          QStringLiteral("Producto Cant. P. Unitario Importe"), QStringLiteral("Pan dulce 2 ₡1,500.00 ₡3,000.00"),
          QStringLiteral("Empanada de piña 3 ₡1,250.00 ₡3,750.00"), QStringLiteral("Resumen de totales"),
          QStringLiteral("Subtotal: ₡6,750.00"), QStringLiteral("IVA (13%): ₡877.50"),
          QStringLiteral("TOTAL A PAGAR: ₡7,627.50"), QStringLiteral("¡Vuelva pronto!")});
  // The closing "Factura generada por" line belongs to the roll; expectInOrder() would pass over
  // an extra line, so its absence needs a check of its own.
  EXPECT_FALSE(l.join(u'\n').contains(QStringLiteral("Factura generada por")));
}

// The stored total of 9999 must not appear: the A4 row multiplies 2 × 1500 and prints 3,000.00. An
// item with only a name counts as quantity 1 at price 0.
TEST(BillingPdf, TheA4TableReadsQuantityTimesPriceNotTheStoredTotal) {
  BillingPdfInput in = sale();
  // The second item is built by hand because item() sets a quantity and a price each time, and
  // here both keys have to be missing.
  in.items = {item("Pan dulce", 2, 1500.0, 9999.0), [] {
                json r = json::object();
                r["name"] = "Sin datos";
                return r;
              }()};
  const QStringList l = lines(generateBillingPreviewPdf(design(QStringLiteral("A4")), in));
  expectInOrder(l, {QStringLiteral("Pan dulce 2 ₡1,500.00 ₡3,000.00"), QStringLiteral("Sin datos 1 ₡0.00 ₡0.00")});
}

// An input without an invoice brings in the sample sale, but the design and the currency symbol
// still come from the caller, hence "$" in front of the sample amounts.
TEST(BillingPdf, WithoutAnInvoiceTheTestPrintShowsTheSampleData) {
  BillingPdfInput in;
  in.currencySymbol = QStringLiteral("$");
  const QStringList roll = lines(generateBillingPreviewPdf(design(QStringLiteral("80mm")), in));
  expectInOrder(roll, {QStringLiteral("Factura N° 000123"), QStringLiteral("Fecha: 30/10/2025 10:32 AM"),
                       QStringLiteral("Cliente: Consumidor final"), QStringLiteral("Cajero: Administrador"),
                       QStringLiteral("Pago: Efectivo"), QStringLiteral("Pan dulce 2 $1.50 $3.00"),
                       QStringLiteral("Empanada de 3 $1.25 $3.75"), QStringLiteral("Quesillo 1 $3.00 $3.00"),
                       QStringLiteral("Refresco natural 2 $1.75 $3.50"), QStringLiteral("Subtotal: $15.85"),
                       QStringLiteral("IVA (13%): $2.06"), QStringLiteral("TOTAL: $17.41")});
  // The same sample date loses its time on A4, as a real invoice's date does.
  const QStringList a4 = lines(generateBillingPreviewPdf(design(QStringLiteral("A4")), in));
  expectInOrder(a4, {QStringLiteral("Factura N° 000123"), QStringLiteral("Fecha: 30/10/2025"),
                     QStringLiteral("Refresco natural 2 $1.75 $3.50"), QStringLiteral("TOTAL A PAGAR: $17.41")});
}

// The invoice is present here but nearly empty, so single texts are replaced, not the whole sale:
// with no items the roll prints "Sin productos" and not the sample products.
TEST(BillingPdf, StandInTexts) {
  BillingPreviewModel d = design(QStringLiteral("80mm"));
  d.businessName.clear();
  d.footerMessage.clear();
  BillingPdfInput in = sale();
  in.invoice->customerName.reset();
  in.invoice->userName.reset();
  // A missing tax prints as zero; it is not worked out as 13% of the subtotal.
  in.invoice->tax.reset();
  in.items.clear();
  // No payments at all reads as "Efectivo", while a payment that lacks its method reads as "N/A".
  in.payments.clear();

  const QStringList roll = lines(generateBillingPreviewPdf(d, in));
  expectInOrder(roll, {QStringLiteral("TU NEGOCIO"), QStringLiteral("Cliente: Consumidor final"),
                       QStringLiteral("Cajero: Administrador"), QStringLiteral("Pago: Efectivo"),
                       QStringLiteral("Sin productos"), QStringLiteral("IVA (13%): ₡0.00"),
                       QStringLiteral("¡Gracias por su compra!")});

  d.paperSize = QStringLiteral("A4");
  const doc::LaidOutDocument a4 = doc::layoutDocument(generateBillingPreviewPdf(d, in));
  const QStringList l = a4.pages[0].textLines();
  expectInOrder(l, {QStringLiteral("TU NEGOCIO S.A."), QStringLiteral("Producto Cant. P. Unitario Importe"),
                    QStringLiteral("Resumen de totales"), QStringLiteral("¡Gracias por su compra!")});
  EXPECT_FALSE(l.contains(QStringLiteral("Sin productos")));  // A4: the header row alone

  // One payment without its method; several joined in order.
  EXPECT_EQ(billingPaymentMethods({payment("Tarjeta"), payment(nullptr), payment("Efectivo")}),
            QStringLiteral("Tarjeta + N/A + Efectivo"));
}

// The column shares are 5, 2, 3 and 3. Hiding the quantity takes its 2 out of the sum, and the
// other columns divide the full width by 11 instead of 13.
TEST(BillingPdf, HiddenColumnsKeepTheSharesOfTheOthers) {
  BillingPreviewModel d = design(QStringLiteral("A4"));
  d.showQuantity = false;
  const doc::LaidOutDocument laid = doc::layoutDocument(generateBillingPreviewPdf(d, sale()));
  const doc::LaidOutPage& p = laid.pages[0];
  ASSERT_EQ(p.findText(QStringLiteral("Cant.")), nullptr);
  const double left = doc::mmToPt(10) + 28;
  // Both side margins are equal, so the table is 595.28 − 2 × 56.35 = 482.59 pt wide.
  const double width = doc::kA4Width - 2 * left;
  // "P. Unitario" is centred in the second column (shares 5, 3, 3).
  const doc::TextItem* price = p.findText(QStringLiteral("P. Unitario"));
  ASSERT_NE(price, nullptr);
  // The second column starts after 5 shares and its middle lies 1.5 further on: 6.5 / 11 of 482.59
  // is 285.2, which puts the centre near x = 341.5. The tolerance of one point allows for text
  // measurement.
  EXPECT_NEAR(price->origin.x() + price->width / 2, left + width * 6.5 / 11, 1.0);
  const doc::TextItem* amount = p.findText(QStringLiteral("Importe"));
  EXPECT_NEAR(amount->origin.x() + amount->width, left + width - 6, 1.0);  // right-aligned inside the padding

  // The roll drops "Cant" from the header and from every row.
  d.paperSize = QStringLiteral("80mm");
  expectInOrder(lines(generateBillingPreviewPdf(d, sale())),
                {QStringLiteral("Producto Precio Total"), QStringLiteral("Pan dulce ₡1,500.00 ₡3,000.00")});
}

// The switches remove the header row, two columns and two total lines; the customer, cashier,
// payment, names, line totals and grand total have no switch here and must stay.
TEST(BillingPdf, EverySwitchOffStillPrintsTheEssentials) {
  BillingPreviewModel d = design(QStringLiteral("80mm"));
  d.showColumnHeaders = d.showQuantity = d.showUnitPrice = d.showSubtotal = d.showIva = false;
  const QStringList l = lines(generateBillingPreviewPdf(d, sale()));
  expectInOrder(l, {QStringLiteral("Cliente: Señora Muñoz"), QStringLiteral("Cajero: cajero1"),
                    QStringLiteral("Pago: Efectivo + SINPE Móvil"), QStringLiteral("Pan dulce ₡3,000.00"),
                    QStringLiteral("TOTAL: ₡7,627.50")});
  // The lines are joined so that contains() looks for a fragment anywhere; on the list itself it
  // would match whole lines only. The comparison is case-sensitive, so "TOTAL" does not count as
  // "Subtotal".
  const QString all = l.join(u'\n');
  EXPECT_FALSE(all.contains(QStringLiteral("Subtotal")));
  EXPECT_FALSE(all.contains(QStringLiteral("IVA")));
  EXPECT_FALSE(all.contains(QStringLiteral("Producto")));
}

// The balances agree, 25000 − 10000 = 15000. A test that changes one of the amounts has to set the
// remaining balance again itself.
PaymentReceiptInput abono() {
  PaymentReceiptInput in;
  in.currencySymbol = QStringLiteral("₡");
  in.customerName = QStringLiteral("Señora Muñoz");
  in.invoiceId = 77;
  in.paymentMethod = QStringLiteral("Tarjeta");
  in.previousBalance = 25000;
  in.amountPaid = 10000;
  in.remainingBalance = 15000;
  return in;
}

TEST(PaymentReceipt, TwoCopiesAlikeButForTheirFirstLine) {
  BillingPreviewModel d = design(QStringLiteral("58mm"));
  const doc::LaidOutDocument laid =
      doc::layoutDocument(generatePaymentReceiptPdf(abono(), d, QDateTime(QDate(2025, 10, 30), QTime(15, 45))));
  // The second page is indexed below, so a wrong page count has to stop the test here.
  ASSERT_EQ(laid.pages.size(), 2u);
  QStringList local = laid.pages[0].textLines();
  QStringList client = laid.pages[1].textLines();
  // takeFirst() also removes the heading from the list, and only then can the two copies be
  // compared as equal.
  EXPECT_EQ(local.takeFirst(), QStringLiteral("*** COPIA LOCAL ***"));
  EXPECT_EQ(client.takeFirst(), QStringLiteral("*** COPIA CLIENTE ***"));
  EXPECT_EQ(local, client);
  // This compares the complete list, unlike expectInOrder(): one extra line fails it. That is also
  // what shows that the design's address and footer message stay off the receipt, and that 15:45
  // is written as 03:45 PM.
  EXPECT_EQ(local,
            (QStringList{"Panadería La Espiga", "Tel: 2222-3333", "COMPROBANTE DE ABONO", "Factura N° 77",
                         "Fecha: 30/10/2025 03:45 PM", "Cliente: Señora Muñoz", "Saldo Anterior: ₡25,000.00",
                         "Monto Abonado: ₡10,000.00", "Método de Pago: Tarjeta", "Saldo Restante: ₡15,000.00",
                         "Firma Encargado", "Firma Cliente", "Gracias por su pago", "Generado por Tallora POS"}));
  EXPECT_NEAR(laid.pages[0].size.width(), 161.57, 0.01);

  // Taken once even when the clock is read: both pages carry the same time.
  d.businessName.clear();
  d.phone.clear();
  // Without a date argument the time comes from the clock and can't be predicted, so the pages are
  // compared with each other.
  const doc::LaidOutDocument now = doc::layoutDocument(generatePaymentReceiptPdf(abono(), d));
  const QStringList a = now.pages[0].textLines(), b = now.pages[1].textLines();
  EXPECT_EQ(a.mid(1), b.mid(1));
  EXPECT_EQ(a.at(1), QStringLiteral("TU NEGOCIO"));
  EXPECT_FALSE(a.join(u'\n').contains(QStringLiteral("Tel:")));
}

// Every text run lies between the page's side margins.
void expectWithinWidth(const doc::LaidOutPage& page, const doc::PageSpec& spec, const char* what) {
  // The slack of 0.01 pt absorbs rounding, so a text flush with a margin still passes.
  for (const doc::TextItem* t : page.texts()) {
    EXPECT_GE(t->origin.x(), spec.margins.left - 0.01) << what << ": " << t->text.toStdString();
    EXPECT_LE(t->origin.x() + t->width, spec.width - spec.margins.right + 0.01)
        << what << ": " << t->text.toStdString();
  }
}

// Amounts too wide for their column must be moved, not shrunk, cut or broken. The layout is
// checked text by text on each paper, and then the PDF is read back where the tools exist.
TEST(BillingPdf, LargeAmountsStayWholeAtTheBodySizeOnEveryPaper) {
  // The three amounts of an invoice, and in the same order the texts they must print as.
  struct Totals {
    double subtotal, tax, total;
    const char* texts[3];
  };
  // In both rows the tax is 13% of the subtotal. The second is chosen so that the sum is exactly
  // 1,000,000,000.00, which adds a digit and a comma to the widest text.
  const Totals totals[] = {
      {123456789.12, 16049382.59, 139506171.71, {"₡123,456,789.12", "₡16,049,382.59", "₡139,506,171.71"}},
      {884955752.21, 115044247.79, 1e9, {"₡884,955,752.21", "₡115,044,247.79", "₡1,000,000,000.00"}},
  };
  const QString cake = QStringLiteral("₡1,234,567.89");
  for (const char* paper : {"44mm", "58mm", "80mm", "A4"}) {
    const bool a4 = qstrcmp(paper, "A4") == 0;
    // The body size in points: 13 on A4, 7 on the 44 mm roll and 9 on the other two.
    const double body = a4 ? 13 : qstrcmp(paper, "44mm") == 0 ? 7 : 9;
    for (const Totals& t : totals) {
      BillingPdfInput in = sale();
      in.invoice->subtotal = t.subtotal;
      in.invoice->tax = t.tax;
      in.invoice->total = t.total;
      // With a quantity of 1 the cake's price and total are the same text, so it must be found
      // twice.
      in.items = {item("Pan dulce", 2, 1500.0, 3000.0), item("Pastel de bodas", 1, 1234567.89, 1234567.89)};
      const BillingPreviewModel d = design(QString::fromUtf8(paper));
      const doc::Document document = generateBillingPreviewPdf(d, in);
      const doc::LaidOutDocument laid = doc::layoutDocument(document);
      ASSERT_EQ(laid.pages.size(), 1u) << paper;
      const doc::LaidOutPage& page = laid.pages[0];
      const std::string where =
          std::string(paper) + " " + t.texts[2] + "\n" + page.textLines().join(u'\n').toStdString();
      expectWithinWidth(page, document.page, paper);

      // The item's price and total: whole, at the body size, never shrunk.
      int found = 0;
      // Each run must equal the whole amount. Had the layout broken it into two pieces, neither
      // would match and the count would fall short.
      for (const doc::TextItem* text : page.texts())
        if (text->text == cake) {
          ++found;
          EXPECT_EQ(text->style.size, body) << where;
        }
      EXPECT_EQ(found, 2) << where;
      // An amount its column holds sits on the row's baseline.
      if (qstrcmp(paper, "80mm") == 0 || a4) {
        const doc::TextItem* name = page.findText(QStringLiteral("Pan dulce"));
        const doc::TextItem* amount = page.findText(QStringLiteral("₡3,000.00"));
        ASSERT_TRUE(name && amount) << where;
        EXPECT_DOUBLE_EQ(amount->origin.y(), name->origin.y()) << where;
        EXPECT_EQ(amount->style.size, body) << where;
      }
      // The totals and their labels, each in one piece.
      const QStringList labels = a4 ? QStringList{} : QStringList{"Subtotal:", "IVA (13%):", "TOTAL:"};
      for (const QString& label : labels) {
        const doc::TextItem* l = page.findText(label);
        ASSERT_NE(l, nullptr) << label.toStdString() << " " << where;
        // intrinsicWidth() measures the label in the style it was laid out with.
        EXPECT_LE(l->width, doc::intrinsicWidth(doc::Text(label, l->style)) + 0.01) << where;
      }
      const QString all = page.textLines().join(u'\n');
      for (const char* amount : t.texts) {
        if (a4) {
          EXPECT_TRUE(all.contains(QString::fromUtf8(amount))) << amount << " " << where;
          continue;
        }
        const doc::TextItem* a = page.findText(QString::fromUtf8(amount));
        ASSERT_NE(a, nullptr) << amount << " " << where;
        // The roll totals are 10 pt whether the body is 7 or 9, and their right edge meets the
        // margin.
        EXPECT_EQ(a->style.size, 10) << where;
        EXPECT_NEAR(a->origin.x() + a->width, document.page.width - document.page.margins.right, 0.01) << where;
      }

      // Continuing, instead of skipping the test, keeps the layout checks for the remaining papers
      // and amounts when the tools are missing.
      if (!pdf_tools::available()) continue;
      const auto text = pdf_tools::text(doc::renderPdf(laid));
      ASSERT_TRUE(text) << where;
      for (const char* amount : t.texts)
        EXPECT_TRUE(text->contains(QString::fromUtf8(amount))) << amount << " " << where;
      EXPECT_TRUE(text->contains(cake)) << where;
    }
  }
}

// The thanks line must not land on a sheet without the total. Adding one row at a time, from 0 to
// 24, puts the page break at many places around the closing block, which a single invoice length
// would not do.
TEST(BillingPdf, TheA4ClosingBlockStaysTogetherAndMovedAmountsStayInTheFrame) {
  // Ever more rows move the page break through the totals, the rule and the thanks line.
  for (int extra = 0; extra <= 24; ++extra) {
    BillingPdfInput in = sale();
    // The total is only printed, not compared with the items, so it needn't match their sum; it is
    // large to take up more room.
    in.invoice->total = 139506171.71;
    in.items = {item("Queque de naranja con glaseado de limón", 1, 4000.0), item("Pastel de bodas", 1, 1234567.89),
                item("Mil millones", 1, 1000000000.0)};
    for (int i = 0; i < extra; ++i) in.items.push_back(item("Pan dulce", 2, 1500.0));
    const doc::LaidOutDocument laid = doc::layoutDocument(generateBillingPreviewPdf(design(QStringLiteral("A4")), in));
    const std::string where = "extra rows: " + std::to_string(extra);
    for (const doc::LaidOutPage& page : laid.pages) {
      const QString text = page.textLines().join(u'\n');
      if (text.contains(QStringLiteral("¡Vuelva pronto!"))) {
        EXPECT_TRUE(text.contains(QStringLiteral("TOTAL A PAGAR"))) << where << "\n" << text.toStdString();
      }
    }
    // The table's frame on its first page: the grid's outer lines.
    const doc::LaidOutPage& first = laid.pages.front();
    // The bounds start at opposite extremes so that the first grid line replaces all four.
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const doc::LineItem* l : first.lines()) {
      // The grid is told from other rules by its 0.3 pt line width. If the table's line width
      // changes, this filter has to follow, or the frame stays at its starting values.
      if (std::abs(l->width - 0.3) > 0.001) continue;
      left = std::min({left, l->from.x(), l->to.x()});
      right = std::max({right, l->from.x(), l->to.x()});
      top = std::min({top, l->from.y(), l->to.y()});
      bottom = std::max({bottom, l->from.y(), l->to.y()});
    }
    int billions = 0;
    for (const doc::TextItem* t : first.texts()) {
      if (t->text != QStringLiteral("₡1,000,000,000.00")) continue;
      ++billions;
      // The whole box of the text is tested, not its baseline, because an amount moved below its
      // row could cross the bottom line with its lower edge alone.
      const QRectF b = t->bounds();
      EXPECT_GE(b.left(), left) << where;
      EXPECT_LE(b.right(), right) << where;
      EXPECT_GE(b.top(), top) << where;
      EXPECT_LE(b.bottom(), bottom) << where;
    }
    EXPECT_EQ(billions, 2) << where;  // price and amount, each moved under the row
  }
  // A plain return leaves the test passed on its layout checks instead of reporting it as skipped.
  if (!pdf_tools::available()) return;
  // The same read back from the PDF, page by page, for a sale whose thanks line used to take a sheet.
  BillingPdfInput in = sale();
  in.items = {item("Pan dulce", 2, 1500.0),
              item("Empanada de piña", 3, 1250.0),
              item("Queque de naranja con glaseado de limón", 1, 4000.0),
              item("Refresco natural", 1, 1750.0),
              item("Pastel de bodas", 1, 1234567.89),
              item("Mil millones", 1, 1000000000.0)};
  // The long third method makes the payment line wrap, which pushes the rest of the sheet down.
  in.payments = {payment("Efectivo"), payment("SINPE Móvil"),
                 payment("Transferencia bancaria SINPE (BCR cuenta corriente)")};
  const QByteArray pdf =
      doc::renderPdf(doc::layoutDocument(generateBillingPreviewPdf(design(QStringLiteral("A4")), in)));
  // The page count is not known here, so the loop asks for one page after another and stops at the
  // first that yields no text.
  for (int pageNumber = 1;; ++pageNumber) {
    const auto text = pdf_tools::text(pdf, {QStringLiteral("-f"), QString::number(pageNumber), QStringLiteral("-l"),
                                            QString::number(pageNumber)});
    if (!text || text->trimmed().isEmpty()) break;
    if (text->contains(QStringLiteral("¡Vuelva pronto!"))) {
      EXPECT_TRUE(text->contains(QStringLiteral("TOTAL A PAGAR"))) << "page " << pageNumber;
    }
  }
}

TEST(PaymentReceipt, ALongMethodNameWrapsBesideItsLabel) {
  PaymentReceiptInput in = abono();
  in.paymentMethod = QStringLiteral("Transferencia bancaria SINPE (BCR cuenta corriente)");
  in.previousBalance = 1e9;
  in.amountPaid = 1234567.89;
  // 1,000,000,000.00 − 1,234,567.89 = 998,765,432.11, the third amount looked for below.
  in.remainingBalance = in.previousBalance - in.amountPaid;
  for (const char* paper : {"58mm", "80mm"}) {
    const doc::Document document = generatePaymentReceiptPdf(in, design(QString::fromUtf8(paper)));
    const doc::LaidOutDocument laid = doc::layoutDocument(document);
    ASSERT_EQ(laid.pages.size(), 2u);
    // The copies differ only in their first line, so looking at one page is enough.
    const doc::LaidOutPage& page = laid.pages[0];
    const std::string where = std::string(paper) + "\n" + page.textLines().join(u'\n').toStdString();
    expectWithinWidth(page, document.page, paper);
    for (const char* label : {"Método de Pago:", "Saldo Anterior:", "Monto Abonado:", "Saldo Restante:"})
      EXPECT_NE(page.findText(QString::fromUtf8(label)), nullptr) << label << " " << where;
    for (const char* amount : {"₡1,000,000,000.00", "₡1,234,567.89", "₡998,765,432.11"})
      EXPECT_NE(page.findText(QString::fromUtf8(amount)), nullptr) << amount << " " << where;
    // The method's words, in order, right of the label.
    const doc::TextItem* label = page.findText(QStringLiteral("Método de Pago:"));
    const doc::TextItem* after = page.findText(QStringLiteral("Saldo Restante:"));
    ASSERT_TRUE(label && after) << where;
    QStringList words;
    // A run counts if it starts beyond the label's right end, is no higher than the label's
    // baseline and begins above the next row. Amounts are kept out by their currency symbol.
    for (const doc::TextItem* t : page.texts())
      if (t->origin.x() > label->origin.x() + label->width && t->origin.y() >= label->origin.y() - 0.01 &&
          !t->text.startsWith(u'₡') && t->bounds().top() < after->bounds().top())
        words << t->text;
    // Joined with single spaces, the pieces must give back the full name, so a lost, repeated or
    // reordered word fails.
    EXPECT_EQ(words.join(u' ').toStdString(), in.paymentMethod.toStdString()) << where;
  }
}

// A single table row taller than the sheet has to be split inside its name, with nothing lost at
// the breaks and the rest of the invoice following after it.
TEST(BillingPdf, AProductNameTallerThanAPageContinuesOnTheNextPages) {
  QStringList words;
  // The numbers make each word unique, so a loss or repeat can be traced. The loop stops at 688
  // words, pan0 to pan687, where the joined text reaches 4705 characters.
  for (int i = 0; words.join(u' ').size() < 4700; ++i) words << QStringLiteral("pan%1").arg(i);
  BillingPdfInput in = sale();
  // The temporary byte array lives until the end of this statement, and by then the JSON object
  // holds its own copy of the text. Going in first, the long row leaves the two ordinary ones to
  // come after the split.
  in.items.insert(in.items.begin(), item(words.join(u' ').toUtf8().constData(), 1, 1500.0, 1500.0));
  const doc::Document document = generateBillingPreviewPdf(design(QStringLiteral("A4")), in);
  const doc::LaidOutDocument laid = doc::layoutDocument(document);
  ASSERT_GE(laid.pages.size(), 3u);
  const doc::PageSpec& spec = document.page;
  QStringList seen;
  for (std::size_t p = 0; p < laid.pages.size(); ++p) {
    for (const doc::TextItem* t : laid.pages[p].texts()) {
      EXPECT_LE(t->bounds().bottom(), spec.height - spec.margins.bottom + 0.01) << "page " << p + 1;
      // A run holds a whole line of the name, so it is split back into words. The match is
      // case-sensitive, which keeps "Pan dulce" out of the list.
      if (t->text.startsWith(QStringLiteral("pan"))) seen << t->text.split(u' ');
    }
    // The header row never sits alone: a piece of a row is under it.
    const QStringList lines = laid.pages[p].textLines();
    // The result is -1 on a page without the table header, such as one that holds only the totals,
    // and that page is then not checked.
    const qsizetype header = lines.indexOf(QStringLiteral("Producto Cant. P. Unitario Importe"));
    if (header >= 0) {
      ASSERT_LT(header + 1, lines.size()) << "page " << p + 1;
    }
  }
  // Equal lists mean the same words in the same order, each once, across the page breaks.
  EXPECT_EQ(seen, words);
  const QString last = laid.pages.back().textLines().join(u'\n');
  // The total is the one stored in the invoice; the added item of 1,500.00 does not change it.
  EXPECT_TRUE(last.contains(QStringLiteral("TOTAL A PAGAR: ₡7,627.50"))) << last.toStdString();

  if (!pdf_tools::available()) GTEST_SKIP() << "pdftotext not installed";
  const auto text = pdf_tools::text(doc::renderPdf(laid));
  ASSERT_TRUE(text);
  // pdftotext may break lines where it likes, so any run of whitespace separates words. Counting
  // whole words keeps "pan1" from matching inside "pan10".
  const QStringList out = text->split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  for (const QString& w : words) EXPECT_EQ(out.count(w), 1) << w.toStdString();
}

// A long invoice must be identifiable from any of its loose sheets, while one that fits a single
// sheet carries no page mark.
TEST(BillingPdf, EverySheetOfALongA4InvoiceNamesItAndItsPage) {
  BillingPdfInput in = sale();
  in.items.clear();
  for (int i = 1; i <= 100; ++i)
    in.items.push_back(item(QStringLiteral("Producto %1").arg(i).toUtf8().constData(), 1, 100.0 * i));
  const doc::LaidOutDocument laid = doc::layoutDocument(generateBillingPreviewPdf(design(QStringLiteral("A4")), in));
  const int count = int(laid.pages.size());
  ASSERT_GE(count, 3);
  for (int n = 1; n <= count; ++n) {
    const QStringList lines = laid.pages[std::size_t(n - 1)].textLines();
    // The first sheet opens with the business header and has the invoice number further down, so
    // only later sheets must start with it.
    if (n > 1) {
      EXPECT_EQ(lines.first(), "Factura N° 1234") << n;
    }
    EXPECT_EQ(lines.last(), QStringLiteral("Página %1 de %2").arg(n).arg(count)) << n;
  }
  // A short invoice stays one unmarked sheet.
  const doc::LaidOutDocument one = doc::layoutDocument(generateBillingPreviewPdf(design(QStringLiteral("A4")), sale()));
  ASSERT_EQ(one.pages.size(), 1u);
  EXPECT_FALSE(one.pages[0].textLines().join(u'\n').contains(QStringLiteral("Página")));

  if (!pdf_tools::available()) GTEST_SKIP() << "pdftotext not installed";
  const QByteArray pdf = doc::renderPdf(laid);
  QStringList products;
  for (int n = 1; n <= count; ++n) {
    // Giving the same number as first and last page limits pdftotext to that page.
    const auto text =
        pdf_tools::text(pdf, {QStringLiteral("-f"), QString::number(n), QStringLiteral("-l"), QString::number(n)});
    ASSERT_TRUE(text) << n;
    EXPECT_TRUE(text->contains(QStringLiteral("Factura N° 1234"))) << n;
    EXPECT_TRUE(text->contains(QStringLiteral("Página %1 de %2").arg(n).arg(count))) << n;
    if (n == count) {
      EXPECT_TRUE(text->contains(QStringLiteral("TOTAL A PAGAR"))) << text->toStdString();
    }
    // The digits are required, so the column header "Producto Cant." is not taken for a product,
    // and the greedy match reads "Producto 10" whole, not as "Producto 1".
    static const QRegularExpression product(QStringLiteral("Producto \\d+"));
    for (auto m = product.globalMatch(*text); m.hasNext();) products << m.next().captured(0);
  }
  EXPECT_EQ(products.size(), 100);
  // removeDuplicates() returns how many entries it removed. With 100 found and none removed, each
  // product was printed exactly once across the sheets.
  EXPECT_EQ(products.removeDuplicates(), 0);
}

// The grid comes from the layout and the words from the finished PDF, so this also shows that the
// two agree on positions. Without the tools there is nothing to compare, and the test skips at
// once.
TEST(BillingPdf, A4AmountsUpToATrillionStayInsideTheirCells) {
  if (!pdf_tools::available()) GTEST_SKIP() << "pdftotext not installed";
  // The widths run from a single digit to twelve digits before the decimal point. With quantity 1
  // each price also appears as its own line total.
  const double prices[] = {1.0, 999.99, 1234567.89, 123456789.0, 1e9, 98765432109.87, 999999999999.99};
  // Hiding the quantity changes the column widths, so each amount is tried in both grids.
  for (const bool quantity : {true, false}) {
    BillingPdfInput in = sale();
    in.items.clear();
    for (const double price : prices) in.items.push_back(item("Pan", 1, price));
    in.invoice->subtotal = in.invoice->total = 999999999999.99;
    in.invoice->tax = 0;
    BillingPreviewModel d = design(QStringLiteral("A4"));
    d.showQuantity = quantity;
    const doc::LaidOutDocument laid = doc::layoutDocument(generateBillingPreviewPdf(d, in));
    const doc::LaidOutPage& page = laid.pages.at(0);  // the table; the totals may take a second sheet

    // The grid as laid out: its column edges keep the shares 5 (2) 3 3.
    std::vector<double> xs, ys;
    for (const doc::LineItem* l : page.lines()) {
      if (std::abs(l->width - 0.3) > 0.001) continue;
      // A line with one x is vertical and marks a column edge; one with a single y is horizontal
      // and marks a row edge.
      if (l->from.x() == l->to.x()) xs.push_back(l->from.x());
      if (l->from.y() == l->to.y()) ys.push_back(l->from.y());
    }
    std::sort(xs.begin(), xs.end());
    // Several lines can lie on the same edge. unique() drops only neighbours, which is why the
    // positions are sorted first.
    xs.erase(std::unique(xs.begin(), xs.end(), [](double a, double b) { return std::abs(a - b) < 0.01; }), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end(), [](double a, double b) { return std::abs(a - b) < 0.01; }), ys.end());
    const std::vector<double> shares = quantity ? std::vector<double>{5, 2, 3, 3} : std::vector<double>{5, 3, 3};
    // Four columns have five edges and three have four; the loop below reads xs[i + 1] and depends
    // on this.
    ASSERT_EQ(xs.size(), shares.size() + 1);
    const double table = xs.back() - xs.front();
    const double sum = std::accumulate(shares.begin(), shares.end(), 0.0);
    for (std::size_t i = 0; i < shares.size(); ++i) EXPECT_NEAR(xs[i + 1] - xs[i], table * shares[i] / sum, 0.01) << i;
    // Seven prices and the header make eight rows, which have nine edges.
    ASSERT_EQ(ys.size(), std::size(prices) + 2);  // the header row and one row per price

    // Every word the PDF holds inside the table: inside one cell, and each
    // cell of the two amount columns reads its amount.
    const auto bbox =
        pdf_tools::text(doc::renderPdf(laid), {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1")});
    ASSERT_TRUE(bbox);
    // The first four groups are the word's left, top, right and bottom, and the fifth is its text.
    static const QRegularExpression word(
        QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)<"));
    std::map<std::pair<int, int>, QString> cells;  // (row, column) -> the words read in it
    for (auto m = word.globalMatch(*bbox); m.hasNext();) {
      const auto w = m.next();
      const QRectF box(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                       QPointF(w.captured(3).toDouble(), w.captured(4).toDouble()));
      // The word's centre decides which cell it belongs to, and its edges are then tested against
      // that cell. A word that spills over is thus reported, not assigned to two cells.
      const QPointF mid = box.center();
      if (mid.y() < ys.front() || mid.y() > ys.back() || mid.x() < xs.front() || mid.x() > xs.back()) continue;
      // upper_bound() finds the first edge beyond the centre, and the cell starts one edge
      // earlier. With edges 0, 10 and 20, a centre at 15 gives index 2, so row 1.
      const int row = int(std::upper_bound(ys.begin(), ys.end(), mid.y()) - ys.begin()) - 1;
      const int col = int(std::upper_bound(xs.begin(), xs.end(), mid.x()) - xs.begin()) - 1;
      const std::string where = w.captured(5).toStdString() + (quantity ? " con cantidad" : " sin cantidad");
      EXPECT_GE(box.left(), xs[std::size_t(col)] - 0.05) << where;
      EXPECT_LE(box.right(), xs[std::size_t(col) + 1] + 0.05) << where;
      EXPECT_GE(box.top(), ys[std::size_t(row)] - 0.05) << where;
      EXPECT_LE(box.bottom(), ys[std::size_t(row) + 1] + 0.05) << where;
      // Pieces are joined without a space, so an amount that wraps within its cell still reads as
      // one text.
      cells[{row, col}] += w.captured(5);
    }
    const int columns = int(shares.size());
    for (std::size_t r = 0; r < std::size(prices); ++r) {
      const QString amount = FormatHelper::money(prices[r], QStringLiteral("₡"));
      // Row 0 is the header, so the first price is in row 1.
      const int row = int(r) + 1;
      // Counting from the right finds the amount columns in both grids: 2 and 3 of four, or 1 and
      // 2 of three. A cell in which nothing was read gives an empty text and fails.
      EXPECT_EQ(cells[std::pair(row, columns - 2)], amount) << "P. Unitario";
      EXPECT_EQ(cells[std::pair(row, columns - 1)], amount) << "Importe";
    }
  }
}

// Reads the finished files back for each paper, to show that page size, accents and the currency
// sign survive the rendering and not just the layout.
TEST(BillingPdf, WhatComesBackOutOfThePdf) {
  if (!pdf_tools::available()) GTEST_SKIP() << "pdftotext/pdfinfo not installed";
  // Only the width is given for the rolls, since their height depends on the content; A4 is
  // compared in both directions.
  const std::pair<const char*, const char*> papers[] = {
      {"A4", "595.28 x 841.89"}, {"80mm", "226.77 x "}, {"58mm", "164.41 x "}, {"44mm", "124.72 x "}};
  for (const auto& [paper, size] : papers) {
    BillingPreviewModel d = design(QString::fromUtf8(paper));
    const QByteArray pdf = doc::renderPdf(generateBillingPreviewPdf(d, sale()));
    const auto info = pdf_tools::info(pdf);
    ASSERT_TRUE(info) << paper;
    const QStringList sizes = pdf_tools::pageSizes(*info);
    ASSERT_EQ(sizes.size(), 1) << paper;
    EXPECT_TRUE(sizes[0].startsWith(QString::fromUtf8(size))) << paper << " " << sizes[0].toStdString();
    const auto text = pdf_tools::text(pdf);
    ASSERT_TRUE(text) << paper;
    EXPECT_TRUE(text->contains(QStringLiteral("Factura N° 1234"))) << paper;
    EXPECT_TRUE(text->contains(QStringLiteral("₡7,627.50"))) << paper;
    EXPECT_TRUE(text->contains(QStringLiteral("Panadería"))) << paper;
    EXPECT_TRUE(text->contains(QStringLiteral("¡Vuelva pronto!"))) << paper;
    EXPECT_TRUE(text->contains(QString::fromUtf8(qstrcmp(paper, "A4") == 0 ? "TOTAL A PAGAR:" : "TOTAL:"))) << paper;
  }
  const QByteArray receipt = doc::renderPdf(generatePaymentReceiptPdf(abono(), design(QStringLiteral("58mm"))));
  // There is one size per page, so the receipt's two copies give two entries.
  const QStringList sizes = pdf_tools::pageSizes(*pdf_tools::info(receipt));
  ASSERT_EQ(sizes.size(), 2);
  EXPECT_TRUE(sizes[0].startsWith(QStringLiteral("161.57 x ")));
  const QString text = *pdf_tools::text(receipt);
  for (const char* s : {"*** COPIA LOCAL ***", "*** COPIA CLIENTE ***", "COMPROBANTE DE ABONO", "Factura N° 77"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
}

}  // namespace
