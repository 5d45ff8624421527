/*
 * Compares the text made for an amount and a currency code with the exact string to be shown. The
 * amount may come as a number, as text or as nothing; text loses its commas before it is read, and
 * what cannot be read counts as zero. The symbol comes from a lookup by code, which is also
 * checked alone.
 */
#include "base/format/currency_symbols.h"
#include "state/shell/format_currency.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatCurrency, ScreenTable) {
  // A minus sign comes after the symbol, so -1500 in CRC shows ₡-1,500.00. Without withSymbol the
  // code leaves no trace in the text.
  const struct {
    CurrencyAmount amount;
    const char16_t* code;
    bool withSymbol;
    const char* shown;
  } cases[] = {
      {1234.5, u"CRC", true, "₡1,234.50"},
      {1234.5, u"USD", false, "1,234.50"},
      {-1500, u"CRC", true, "₡-1,500.00"},
      {QStringLiteral("12,500"), u"PEN", true, "S/12,500.00"},
      {QStringLiteral("no es número"), u"EUR", true, "€0.00"},
      {0.125, u"GTQ", true, "Q0.13"},
      {QStringLiteral("12,5"), u"CRC", true, "₡125.00"},  // the comma is dropped, not a decimal mark
      {10, u"DOP", true, "RD$10.00"},
      {10, u"PAB", true, "B/.10.00"},
      {std::nullopt, u"USD", true, "$0.00"},
      {CurrencyAmount(), u"CRC", false, "0.00"},
      {1234567.891, u"PYG", true, "₲1,234,567.89"},
      {"1,234.5", u"USD", true, "$1,234.50"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatCurrencyForCode(QStringView(c.code), c.amount, c.withSymbol), QString::fromUtf8(c.shown))
        << c.shown;
}

TEST(FormatCurrency, SymbolLookupFallsBackToTheColon) {
  EXPECT_EQ(currencySymbolFor(u"USD"), "$");
  EXPECT_EQ(currencySymbolFor(u"UYU"), "$U");
  EXPECT_EQ(currencySymbolFor(u"VES"), "Bs.");
  EXPECT_EQ(currencySymbolFor(u"usd"), QString::fromUtf8("₡"));  // codes compare exactly
  EXPECT_EQ(currencySymbolFor(u""), QString::fromUtf8("₡"));
  EXPECT_EQ(currencySymbolFor(u"JPY"), QString::fromUtf8("₡"));
}

}  // namespace
