#include "core/format/currency_symbols.h"

namespace {

struct Entry {
  const char16_t* code;
  const char16_t* symbol;
};

// The currencies the general settings offer, in their order.
constexpr Entry kSymbols[] = {
    {u"CRC", u"₡"}, {u"USD", u"$"},   {u"EUR", u"€"},   {u"MXN", u"$"},   {u"GTQ", u"Q"},
    {u"HNL", u"L"}, {u"NIO", u"C$"},  {u"PAB", u"B/."}, {u"DOP", u"RD$"}, {u"COP", u"$"},
    {u"VES", u"Bs."}, {u"BRL", u"R$"}, {u"ARS", u"$"},  {u"CLP", u"$"},   {u"PYG", u"₲"},
    {u"UYU", u"$U"}, {u"BOB", u"Bs."}, {u"PEN", u"S/"}, {u"CUP", u"$"},
};

}  // namespace

QString currencySymbolFor(QStringView code) {
  for (const Entry& e : kSymbols)
    if (code == QStringView(e.code)) return QString::fromUtf16(e.symbol);
  return QStringLiteral("₡");
}
