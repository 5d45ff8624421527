/*
 * Looks the code up in the currency table and returns that entry's symbol.
 */
#include "base/format/currency_symbols.h"

#include "base/format/app_currencies.h"

QString currencySymbolFor(QStringView code) { return AppCurrencies::byCode(code.toString()).symbol; }
