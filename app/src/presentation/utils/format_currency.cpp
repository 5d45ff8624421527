#include "presentation/utils/format_currency.h"

#include "core/format/currency_symbols.h"
#include "core/format/number_format.h"

QString formatCurrencyForCode(QStringView currencyCode, CurrencyAmount amount, bool withSymbol) {
  const QString number = formatMoney(amount.value());
  return withSymbol ? currencySymbolFor(currencyCode) + number : number;
}
