// "sample": shows the layout layer at work. On A4 a table report of N rows
// (header repeated, "Página n de N"); on a roll an invoice-like ticket.
//
// Fixture (every key optional):
//   {"business": "Panadería La Espiga", "phone": "2222-3333",
//    "rows": 60,          report rows (A4)
//    "ticketRows": 6,     ticket lines (rolls)
//    "items": [{"name": "Pan dulce", "quantity": 2, "price": 1.5}, …]}   the first rows

#include "docgen_registry.h"

#include "base/format/date_format.h"
#include "base/format/number_format.h"

#include <QDate>

#include <algorithm>

namespace {

using namespace doc;

struct Item {
  QString name;
  double quantity = 1;
  double price = 0;
};

const QColor kGrey(0x75, 0x75, 0x75);
const QColor kLightGrey(0xEE, 0xEE, 0xEE);
const QColor kLine(0xB0, 0xB0, 0xB0);
const QColor kAccent(0x51, 0x2D, 0xA8);

// Falls back when the key is missing and also when it holds another type, so a number under
// "phone" gives the fallback. An empty string is still a string and is returned as it stands.
// contains() has to come first, because operator[] on a const JSON object must not be given a
// missing key.
QString text(const nlohmann::ordered_json& j, const char* key, const QString& fallback) {
  return j.contains(key) && j[key].is_string() ? QString::fromStdString(j[key].get<std::string>()) : fallback;
}

// The fixture's items, then made-up ones up to `countKey` (or the default).
std::vector<Item> itemsOf(const DocgenRequest& r, const char* countKey, int defaultCount) {
  std::vector<Item> items;
  if (r.fixture.contains("items") && r.fixture["items"].is_array()) {
    // An entry is never dropped for lacking a key: one that gives only a name keeps the defaults
    // of Item, quantity 1 and price 0, and one without a name becomes "Producto".
    for (const auto& j : r.fixture["items"]) {
      Item it;
      it.name = text(j, "name", QStringLiteral("Producto"));
      if (j.contains("quantity") && j["quantity"].is_number()) it.quantity = j["quantity"].get<double>();
      if (j.contains("price") && j["price"].is_number()) it.price = j["price"].get<double>();
      items.push_back(it);
    }
  }
  // The default count is a minimum here: with a default of 6, four fixture items give 6 rows and
  // eight give 8.
  int rows = std::max(defaultCount, int(items.size()));
  // A count in the fixture replaces that minimum but can't shorten the list, since the filling
  // loop starts after the fixture's items: a count of 2 with five items still gives five rows.
  // Zero or a negative count just adds nothing.
  if (r.fixture.contains(countKey) && r.fixture[countKey].is_number_integer()) rows = r.fixture[countKey].get<int>();
  static const char* const kNames[] = {"Pan dulce",
                                       "Empanada de piña",
                                       "Quesillo",
                                       "Refresco natural",
                                       "Café con leche ñandutí",
                                       "Tamal asado",
                                       "Galleta de avena",
                                       "Bizcocho de naranja con glaseado de limón y semillas de amapola"};
  // The values depend on the index alone, so two runs give the same document. For i = 5 the row is
  // "Tamal asado", quantity 1 + 1 = 2, price 0.75 + 0.5 * 5 = 3.25. The cycles of 8, 4 and 9
  // together repeat after 72 rows.
  for (int i = int(items.size()); i < rows; ++i)
    items.push_back({QString::fromUtf8(kNames[i % 8]), double(1 + i % 4), 0.75 + 0.5 * (i % 9)});
  return items;
}

// Both layouts print their amounts through here, which keeps the sign and the number format the
// same in rows and totals.
QString money(double v) { return QStringLiteral("₡") + formatMoney(v); }

Document report(const DocgenRequest& r) {
  const std::vector<Item> items = itemsOf(r, "rows", 60);
  Document d(PageSpec::a4());
  d.title(QStringLiteral("Reporte de ventas")).pageNumberFooter();
  const TextStyle body{.size = 11};
  d.add(Text(text(r.fixture, "business", QStringLiteral("TU NEGOCIO S.A."))).size(24).bold().center());
  d.add(Text(QStringLiteral("Reporte de ventas · ") + spanishLongDate(QDate(2025, 10, 30)))
            .size(12)
            .color(kGrey)
            .center());
  d.add(Rule().margin(12, 12));

  // The number column is fixed and the other four share the remaining width 5:2:3:3, so the
  // product name takes 5/13 of it. The header and each row must supply five cells in this order.
  Table t({TableColumn::fixed(34, Align::Right), TableColumn::weighted(5), TableColumn::weighted(2, Align::Center),
           TableColumn::weighted(3, Align::Right), TableColumn::weighted(3, Align::Right)});
  t.header({"N°", "Producto", "Cant.", "P. Unitario", "Importe"})
      .style(body)
      .headerStyle(TextStyle{.size = 11, .bold = true})
      .grid(kLine, 0.3)
      .headerFill(kLightGrey)
      .padding(6);
  double total = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    // Sums the raw products rather than the printed texts, so formatting in money() can't shift
    // the totals.
    total += it.quantity * it.price;
    t.row({QString::number(i + 1), it.name, formatNumber(it.quantity, NumberStyle::plain(0)), money(it.price),
           money(it.quantity * it.price)});
  }
  d.add(t);
  d.add(Spacer(14));
  // The tax is added on top of the prices: a total of 100 gives 13 of tax and 113 to pay.
  const double iva = total * 0.13;
  // The three amounts stay in one block, because a page break between the subtotal and the total
  // would leave the sum unreadable.
  d.add(KeepTogether(
      Box(Column{Text(QStringLiteral("Subtotal: ") + money(total), body).right(),
                 Text(QStringLiteral("IVA (13%): ") + money(iva), body).right(),
                 Text(QStringLiteral("TOTAL A PAGAR: ") + money(total + iva)).size(15).bold().color(kAccent).right()}
              .spacing(3))
          .fill(QColor(0xF5, 0xF5, 0xF5))
          .border(kLine, 0.5)
          .radius(6)
          .padding(14)
          .width(320, Align::Right)));
  d.add(Rule().margin(40, 10));
  d.add(Text(QStringLiteral("¡Gracias por su compra!")).size(13).italic().color(kGrey).center());
  return d;
}

// Lays out the receipt for rolls. The paper name chooses text sizes, width and margins first; the
// blocks are then added from top to bottom, with the totals computed while the item lines are
// added.
Document ticket(const DocgenRequest& r) {
  const QString paper = r.paper;
  const bool small = paper == u"44mm";
  const double body = small ? 7 : 9;
  const double head = small ? 10 : 12;
  // Paper other than "58mm" and "44mm" gets the 80 mm width, so an unknown name still yields a
  // ticket. The comparison is exact.
  const double width = paper == u"58mm" ? kRoll58Width : small ? kRoll44Width : kRoll80Width;
  // Margins are written in millimetres and converted to points for the layout. The two narrow
  // rolls use 2 mm all round, which leaves more of the width for text.
  const Insets margins = paper == u"58mm" || small ? Insets::all(mmToPt(2)) : Insets::symmetric(mmToPt(6.5), mmToPt(2));
  const std::vector<Item> items = itemsOf(r, "ticketRows", 6);

  Document d(PageSpec::roll(width, margins));
  d.title(QStringLiteral("Tiquete de muestra"));
  const TextStyle b{.size = body};
  const TextStyle bb{.size = body, .bold = true};
  // Returns a fresh rule at each call, so the last one can be made dashed without changing those
  // added before.
  auto rule = [] { return Rule().thickness(0.5).color(kGrey).margin(2, 2); };

  d.add(Column{Text(text(r.fixture, "business", QStringLiteral("TU NEGOCIO"))).size(head).bold().center(),
               Text(QStringLiteral("Tel: ") + text(r.fixture, "phone", QStringLiteral("2222-3333")), b).center(),
               Text(QStringLiteral("Factura N° 000123")).size(body + 1).bold().center()});
  d.add(rule());
  d.add(Text(QStringLiteral("Fecha: 30/10/2025 10:32"), b));
  d.add(Text(QStringLiteral("Cliente: Señora Muñoz"), b));
  d.add(Text(QStringLiteral("Cajero: Administrador"), b));
  d.add(
      Text::rich({{QStringLiteral("Pago: "), bb}, {QStringLiteral("Efectivo + Tarjeta de crédito + SINPE Móvil"), b}}));
  d.add(rule());
  // The headings and the item lines both come from here, and so share the weights 5:2:3:3.
  // Separate weights would put the headings out of line with their columns.
  auto line = [&](const QString& name, const QString& qty, const QString& price, const QString& total,
                  const TextStyle& s) {
    return Row()
        .flex(Text(name, s), 5)
        .flex(Text(qty, s).center(), 2)
        .flex(Text(price, s).center(), 3)
        .flex(Text(total, s).right(), 3)
        .spacing(2);
  };
  d.add(
      line(QStringLiteral("Producto"), QStringLiteral("Cant"), QStringLiteral("Precio"), QStringLiteral("Total"), bb));
  double subtotal = 0;
  for (const Item& it : items) {
    subtotal += it.quantity * it.price;
    d.add(Spacer(1));
    d.add(line(it.name, formatNumber(it.quantity, NumberStyle::plain(0)), money(it.price),
               money(it.quantity * it.price), b));
  }
  d.add(rule());
  // The value takes its natural width and the label stretches over the rest, which pushes the
  // value to the right edge. The size is 10 on each roll and doesn't follow the body size.
  auto keyValue = [](const QString& k, const QString& v, bool bold) {
    const TextStyle s{.size = 10, .bold = bold};
    return Column{Spacer(2), Row().flex(Text(k, s)).intrinsic(Text(v, s)), Spacer(2)};
  };
  // Without a fixture the six made-up lines add up to 26.75, so the tax is 3.4775 and the total
  // 30.2275 before formatting.
  const double iva = subtotal * 0.13;
  d.add(keyValue(QStringLiteral("Subtotal:"), money(subtotal), false));
  d.add(keyValue(QStringLiteral("IVA (13%):"), money(iva), false));
  d.add(keyValue(QStringLiteral("TOTAL:"), money(subtotal + iva), true));
  d.add(rule().dashed(3, 3));
  d.add(Text(QStringLiteral("¡Gracias por su compra!")).size(10).italic().color(kGrey).center());
  d.add(Text(QStringLiteral("Factura generada por Tallora POS")).size(head).bold().center());
  return d;
}

// Constructed during static initialisation, so nothing else here needs to refer to it. Only the A4
// test ignores case; whatever isn't A4 becomes a ticket.
const DocgenRegistration sampleRegistration(
    "sample", "Muestra de la capa de documentos: reporte en tabla (A4) o tiquete (rollos)",
    DocgenSyncBuilder([](const DocgenRequest& r) { return r.paper.toLower() == u"a4" ? report(r) : ticket(r); }));

}  // namespace
