#pragma once
// The money text of every screen that shows the business's currency:
// the symbol of the currency code glued to "#,##0.00" (comma groups, point
// decimals, halves away from zero), or the number alone without the symbol.
//
//   formatCurrencyForCode(u"CRC", 1234.5)                    "₡1,234.50"
//   formatCurrencyForCode(u"CRC", -1500)                     "₡-1,500.00"
//   formatCurrencyForCode(u"USD", 1234.5, false)             "1,234.50"
//   formatCurrencyForCode(u"PEN", QStringLiteral("12,500"))  "S/12,500.00"
//   formatCurrencyForCode(u"EUR", QStringLiteral("abc"))     "€0.00"
//
// The screens' entry points formatCurrency(ref, amount, withSymbol) and
// formatCurrencyRead(ref, amount) read the code from the general settings
// ("CRC" while they are not loaded) and call this.

#include "base/format/decimal_parser.h"

#include <QString>
#include <QStringView>

#include <optional>

// An amount as screens hand it over: a number, a text (commas dropped, a text
// that does not read is 0) or nothing (0).
class CurrencyAmount {
public:
  CurrencyAmount() = default;
  CurrencyAmount(std::nullopt_t) {}
  CurrencyAmount(double v) : value_(amountOrZero(v)) {}
  CurrencyAmount(int v) : value_(v) {}
  CurrencyAmount(long v) : value_(double(v)) {}
  CurrencyAmount(long long v) : value_(double(v)) {}
  CurrencyAmount(const QString& text) : value_(amountOrZero(QStringView(text))) {}
  CurrencyAmount(const char* utf8) : CurrencyAmount(QString::fromUtf8(utf8)) {}

  double value() const { return value_; }

private:
  double value_ = 0;
};

QString formatCurrencyForCode(QStringView currencyCode, CurrencyAmount amount, bool withSymbol = true);

class Ref;
// With the currency code of the general settings ("CRC" while they are not loaded).
QString formatCurrency(Ref ref, CurrencyAmount amount, bool withSymbol = true);
// The symbol alone, for views that write their amounts in a number form of their own.
QString currencySymbol(Ref ref);
