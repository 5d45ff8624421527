#include "services/sale/billing_pdf.h"

#include "base/format/date_format.h"
#include "domain/sale/payment_method_kind.h"
#include "services/printing/fit_text.h"
#include "services/printing/format_helper.h"

#include <nlohmann/json.hpp>

namespace {

using namespace doc;

const QColor kGrey(0x75, 0x75, 0x75);
const QColor kLineGrey(0x9E, 0x9E, 0x9E);
const QColor kBillingLightGrey(0xF2, 0xF2, 0xF2);
const QColor kBillingHeaderGrey(0xE0, 0xE0, 0xE0);
const QColor kAccent(QStringLiteral("#512DA8"));

// A4 content inset inside the page margin.
constexpr double kA4InsetX = 28;
constexpr double kA4InsetY = 40;

// Everything both layouts print, with the stand-ins and the sample data resolved.
struct InvoiceTexts {
  bool sample = false;
  QString number;
  QString rollDate;
  QString a4Date;
  QString customer;
  QString user;
  QString payments;
  PrintRecords items;
  QString subtotal;
  QString tax;
  QString total;
};

// Uses the keys of real items, so the test print runs through the same row code. Each total equals
// quantity × price (3 × 1.25 = 3.75), so the roll, which prints "total", and the A4 page, which
// multiplies, show the same amounts.
PrintRecords sampleItems() {
  auto item = [](const char* name, int quantity, double price, double total) {
    PrintRecord r = PrintRecord::object();
    r["name"] = name;
    r["quantity"] = quantity;
    r["price"] = price;
    r["total"] = total;
    return r;
  };
  return {item("Pan dulce", 2, 1.50, 3.00), item("Empanada de piña", 3, 1.25, 3.75), item("Quesillo", 1, 3.00, 3.00),
          item("Refresco natural", 2, 1.75, 3.50)};
}

// An absent and an empty value are treated alike; a value made of blanks counts as present and is
// kept.
QString orStandIn(const std::optional<QString>& value, const char16_t* standIn) {
  return value && !value->isEmpty() ? *value : QString::fromUtf16(standIn);
}

// Payments and the currency symbol come from the input in both cases; the other texts come either
// all from the sample or all from the invoice and its items.
InvoiceTexts resolve(const BillingPdfInput& in) {
  InvoiceTexts t;
  const QString& sym = in.currencySymbol;
  t.payments = billingPaymentMethods(in.payments);
  // Items passed without an invoice are not printed: the sample items take their place. An invoice
  // without items keeps its empty list.
  if (!in.invoice) {
    t.sample = true;
    t.number = QStringLiteral("000123");
    t.rollDate = QStringLiteral("30/10/2025 10:32 AM");
    t.a4Date = QStringLiteral("30/10/2025");
    t.customer = QString::fromUtf16(kBillingCustomerStandIn);
    t.user = QString::fromUtf16(kBillingUserStandIn);
    t.items = sampleItems();
    t.subtotal = FormatHelper::money(15.85, sym);
    t.tax = FormatHelper::money(2.06, sym);
    t.total = FormatHelper::money(17.41, sym);
    return t;
  }
  const InvoiceModel& inv = *in.invoice;
  // Converted once, so both date forms show the same local day: 03:30 UTC at UTC-6 prints as 21:30
  // of the day before.
  const QDateTime local = inv.date.toLocalTime();
  t.number = QString::number(inv.id);
  t.rollDate = formatDateTime(local, u"dd/MM/yyyy HH:mm");
  t.a4Date = formatDateTime(local, u"dd/MM/yyyy");
  t.customer = orStandIn(inv.customerName, kBillingCustomerStandIn);
  t.user = orStandIn(inv.userName, kBillingUserStandIn);
  t.items = in.items;
  // Taken from the invoice as stored, not added up from the lines, so a missing item amount does
  // not change them.
  t.subtotal = FormatHelper::money(inv.subtotal, sym);
  t.tax = FormatHelper::money(inv.tax, sym);
  t.total = FormatHelper::money(inv.total, sym);
  return t;
}

// Compared exactly: "Left" or an empty string ends up centred.
doc::Align headerAlign(const QString& alignment) {
  if (alignment == u"left") return doc::Align::Left;
  if (alignment == u"right") return doc::Align::Right;
  return doc::Align::Center;
}

QString footerText(const QString& message) {
  return message.isEmpty() ? QString::fromUtf16(kBillingFooterStandIn) : message;
}

TextStyle billingStyle(double size, bool bold = false, QColor color = QColor(0, 0, 0)) {
  return TextStyle{.size = size, .bold = bold, .color = color};
}

}  // namespace

bool isA4BillingPaper(const QString& paperSize) { return paperSize.toLower() == u"a4"; }

doc::PageSpec billingPageSpec(const QString& paperSize) {
  if (isA4BillingPaper(paperSize)) {
    const double m = mmToPt(10);
    // The content's inset is added to the 10 mm margin: 28.35 + 28 gives about 56 pt at each side,
    // and 28.35 + 40 about 68 pt at top and bottom.
    return PageSpec::a4(Insets::symmetric(m + kA4InsetX, m + kA4InsetY));
  }
  if (paperSize == u"58mm") return PageSpec::roll(kRoll58Width, Insets::all(mmToPt(2)));
  if (paperSize == u"44mm") return PageSpec::roll(kRoll44Width, Insets::all(mmToPt(2)));
  // Any other name lands here, the empty one included. This roll has wider side margins, 6.5 mm
  // against 2 mm on the two narrow ones.
  return PageSpec::roll(kRoll80Width, Insets::symmetric(mmToPt(6.5), mmToPt(2)));
}

QString billingPaymentMethods(const PrintRecords& payments) {
  // An invoice without payment records counts as paid in cash.
  if (payments.empty()) return kCashMethodName;
  QStringList names;
  // Order and repeats are kept: two payments by "Tarjeta" print "Tarjeta + Tarjeta".
  for (const PrintRecord& p : payments) names << FormatHelper::text(p, "method", QStringLiteral("N/A"));
  return names.join(QStringLiteral(" + "));
}

doc::Block FooterNote(const QString& message) {
  return Text(footerText(message)).size(10).italic().color(kGrey).center();
}

doc::Block KeyValueBox(const QString& label, const QString& value, bool isBold) {
  // The size is fixed at 10 pt, so on the 44 mm roll the totals stand larger than the 7 pt body
  // text.
  const TextStyle s = billingStyle(10, isBold);
  // The label keeps its width; an amount the rest cannot hold goes on its own
  // line under it.
  return Column{Spacer(2), Row().intrinsic(Text(label, s)).flex(Text(value, s).right().keepWhole()).spacing(4),
                Spacer(2)};
}

// Builds the roll from top to bottom as one column. The design's switches drop whole lines or
// columns, but the total and the footer note are printed in every case.
doc::Block buildTicketBillingLayout(const BillingPreviewModel& design, const BillingPdfInput& input) {
  const InvoiceTexts t = resolve(input);
  // The 44 mm roll alone gets small type: body 7, headings 10 and invoice number 8 pt. The other
  // rolls use 9, 12 and 10 pt.
  const bool small = design.paperSize == u"44mm";
  const double b = small ? 7 : 9;
  const double h = small ? 10 : 12;
  const doc::Align align = headerAlign(design.alignment);
  const QString& sym = input.currencySymbol;
  auto rule = [] { return Rule().thickness(0.5).color(kLineGrey).margin(1, 1); };

  Column page;
  page.add(Text(design.businessName.isEmpty() ? QString::fromUtf16(kBillingRollBusinessStandIn) : design.businessName,
                billingStyle(h, true))
               .align(align));
  if (!design.phone.isEmpty()) page.add(Text(QStringLiteral("Tel: ") + design.phone, billingStyle(b)).align(align));
  if (!design.address.isEmpty()) page.add(Text(design.address, billingStyle(b)).align(align));
  page.add(Text(QStringLiteral("Factura N° ") + t.number, billingStyle(b + 1, true)).align(align));
  page.add(rule());

  page.add(Text(QStringLiteral("Fecha: ") + t.rollDate, billingStyle(b)));
  page.add(Text(QStringLiteral("Cliente: ") + t.customer, billingStyle(b)));
  page.add(Text(QStringLiteral("Cajero: ") + t.user, billingStyle(b)));
  // The label takes its own width and the methods get the rest, so a long list wraps beside
  // "Pago:" and not under it.
  page.add(Row()
               .intrinsic(Text(QStringLiteral("Pago:"), billingStyle(b, true)))
               .flex(Text(t.payments, billingStyle(b)))
               .spacing(b * 0.28));  // a blank's width
  page.add(rule());

  // Shares of the width: name 5, quantity 2, price 3, total 3. Numbers are
  // never broken: one its column cannot hold goes on its own line under the
  // row (a narrow roll, a large amount).
  auto line = [&](const QString& name, const QString& qty, const QString& price, const QString& total,
                  const TextStyle& s, bool whole) {
    // Header and item rows both pass through here, so a hidden column leaves both at once. The
    // remaining shares then divide the width: with quantity and unit price hidden, name and total
    // get 5/8 and 3/8 of it, apart from the gap.
    Row r;
    r.flex(Text(name, s), 5);
    if (design.showQuantity) r.flex(Text(qty, s).center().keepWhole(whole), 2);
    if (design.showUnitPrice) r.flex(Text(price, s).center().keepWhole(whole), 3);
    r.flex(Text(total, s).right().keepWhole(whole), 3);
    return r.spacing(2);
  };
  // The titles pass false and may be broken, unlike the numbers in the item rows.
  if (design.showColumnHeaders)
    page.add(line(QStringLiteral("Producto"), QStringLiteral("Cant"), QStringLiteral("Precio"), QStringLiteral("Total"),
                  billingStyle(b, true), false));
  if (t.items.empty()) {
    page.add(Text(QStringLiteral("Sin productos"), billingStyle(b, false, kGrey)));
  } else {
    Column rows;
    rows.spacing(1);
    for (const PrintRecord& item : t.items) {
      // Quantity and price both default to 0, so a record that lacks "total" and one of these
      // prints an amount of 0.
      const double qty = FormatHelper::number(item, "quantity", 0);
      const double price = FormatHelper::number(item, "price", 0);
      // A stored "total" wins over the product: quantity 2, price 1.50 and total 2.50 print 2.50,
      // while without "total" the line prints 3.00.
      const double total = FormatHelper::number(item, "total", qty * price);
      // The quantity is printed from the record, not from the double above; its fallback "0"
      // matches the one used in the product.
      rows.add(line(FormatHelper::text(item, "name"), FormatHelper::asWritten(item, "quantity", QStringLiteral("0")),
                    FormatHelper::money(price, sym), FormatHelper::money(total, sym), billingStyle(b), true));
    }
    page.add(rows);
  }
  page.add(rule());

  if (design.showSubtotal) page.add(KeyValueBox(QStringLiteral("Subtotal:"), t.subtotal));
  if (design.showIva) page.add(KeyValueBox(QStringLiteral("IVA (13%):"), t.tax));
  page.add(KeyValueBox(QStringLiteral("TOTAL:"), t.total, true));
  page.add(rule());
  page.add(FooterNote(design.footerMessage));
  page.add(Spacer(2));
  // Needs the width of the very page the content goes on, hence the same paper name from which
  // generateBillingPreviewPdf makes the page.
  page.add(fitOnOneLine(Text(QStringLiteral("Factura generada por Tallora POS"), billingStyle(h, true)).center(),
                        billingPageSpec(design.paperSize).contentWidth()));
  return page.spacing(1);
}

// Builds the A4 content from the same resolved texts as the roll. An empty item list gets no line
// of its own here: the table then holds at most its header.
doc::Block buildA4BillingLayout(const BillingPreviewModel& design, const BillingPdfInput& input) {
  const InvoiceTexts t = resolve(input);
  const doc::Align align = headerAlign(design.alignment);
  const QString& sym = input.currencySymbol;

  Column page;
  Column header;
  header.add(Text(design.businessName.isEmpty() ? QString::fromUtf16(kBillingA4BusinessStandIn) : design.businessName,
                  billingStyle(28, true))
                 .align(align));
  if (!design.address.isEmpty()) header.add(Text(design.address, billingStyle(13, false, kGrey)).align(align));
  if (!design.phone.isEmpty())
    header.add(Text(QStringLiteral("Tel: ") + design.phone, billingStyle(13, false, kGrey)).align(align));
  page.add(header.spacing(4));
  page.add(Rule().thickness(1).color(kLineGrey).margin(25, 25));

  // The right column keeps its natural width and the title takes the rest, so a long invoice
  // number narrows the title and not itself.
  page.add(Row()
               .flex(Text(QStringLiteral("FACTURA DE VENTA"), billingStyle(20, true, kAccent)))
               .intrinsic(Column{Text(QStringLiteral("Factura N° ") + t.number, billingStyle(14, true)).right(),
                                 Text(QStringLiteral("Fecha: ") + t.a4Date, billingStyle(12, false, kGrey)).right()}
                              .spacing(3)
                              .crossAlign(CrossAlign::End))
               .crossAlign(CrossAlign::Center)
               .spacing(12));
  page.add(Spacer(20));

  auto labelled = [](const QString& label, const QString& value) {
    return Text::rich({{label + QStringLiteral(": "), billingStyle(13, true)}, {value, billingStyle(13)}});
  };
  page.add(Box(Row()
                   .flex(labelled(QStringLiteral("Cliente"), t.customer))
                   .flex(Column{labelled(QStringLiteral("Cajero"), t.user).right(),
                                labelled(QStringLiteral("Método de pago"), t.payments).right()}
                             .spacing(4))
                   .spacing(30))
               .fill(kBillingLightGrey)
               .border(kLineGrey, 0.5)
               .radius(6)
               .padding(12));
  page.add(Spacer(24));

  page.add(Text(QStringLiteral("Detalle de productos"), billingStyle(15, true)));
  page.add(Spacer(10));
  // Columns, header cells and row cells are built under the same two switches and in the same
  // order. A column added to one must be added to all three, or cells would stand under the wrong
  // titles.
  std::vector<TableColumn> columns{TableColumn::weighted(5)};
  std::vector<TableCell> head{QStringLiteral("Producto")};
  if (design.showQuantity) {
    columns.push_back(TableColumn::weighted(2, doc::Align::Center));
    head.emplace_back(QStringLiteral("Cant."));
  }
  if (design.showUnitPrice) {
    columns.push_back(TableColumn::weighted(3, doc::Align::Center));
    head.emplace_back(QStringLiteral("P. Unitario"));
  }
  columns.push_back(TableColumn::weighted(3, doc::Align::Right));
  head.emplace_back(QStringLiteral("Importe"));
  Table table(columns);
  table.style(billingStyle(13))
      .headerStyle(billingStyle(13, true))
      .grid(kLineGrey, 0.3)
      .padding(6)
      .headerFill(kBillingHeaderGrey);
  if (design.showColumnHeaders) table.header(head);
  for (const PrintRecord& item : t.items) {
    // The amount is always quantity × unit price here, whatever "total" says.
    const double qty = FormatHelper::number(item, "quantity", 1);
    const double price = FormatHelper::number(item, "price", 0);
    std::vector<TableCell> row{FormatHelper::text(item, "name")};
    if (design.showQuantity) row.emplace_back(FormatHelper::asWritten(item, "quantity", QStringLiteral("1")));
    if (design.showUnitPrice) row.push_back(TableCell(FormatHelper::money(price, sym)).keepWhole());
    row.push_back(TableCell(FormatHelper::money(qty * price, sym)).keepWhole());
    table.row(std::move(row));
  }
  page.add(table);
  page.add(Spacer(24));

  // Filled before it goes into its box, so that the switches can leave lines out. The total to pay
  // has no switch.
  Column totals;
  if (design.showSubtotal) totals.add(Text(QStringLiteral("Subtotal: ") + t.subtotal, billingStyle(13)).right());
  if (design.showIva) totals.add(Text(QStringLiteral("IVA (13%): ") + t.tax, billingStyle(13)).right());
  totals.add(Text(QStringLiteral("TOTAL A PAGAR: ") + t.total, billingStyle(15, true, kAccent)).right());
  // The totals, the closing rule and the thanks line are one closing block:
  // a sheet never holds the thanks line alone.
  page.add(
      KeepTogether(Column{Text(QStringLiteral("Resumen de totales"), billingStyle(15, true)), Spacer(10),
                          Box(totals.spacing(4))
                              .fill(kBillingLightGrey)
                              .border(kLineGrey, 0.5)
                              .radius(6)
                              .padding(14)
                              .width(320, doc::Align::Right),
                          Rule().thickness(1).color(kLineGrey).margin(40, 12),
                          Text(footerText(design.footerMessage), billingStyle(13, false, kGrey)).italic().center()}));
  return page;
}

doc::Document generateBillingPreviewPdf(const BillingPreviewModel& design, const BillingPdfInput& input) {
  doc::Document d(billingPageSpec(design.paperSize));
  d.title(QStringLiteral("Factura"));
  // Rolls leave before the sheet marks are set, so just the A4 document carries them.
  if (!isA4BillingPaper(design.paperSize)) return d.add(buildTicketBillingLayout(design, input));
  // A long invoice runs over its page: each further sheet names the invoice.
  d.sheetMarks(QStringLiteral("Factura N° ") + resolve(input).number);
  return d.add(buildA4BillingLayout(design, input));
}
