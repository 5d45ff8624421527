/*
 * Looks up a code's symbol in AppCurrencies, holding no table itself.
 */
#include "core/format/currency_symbols.h"

#include "core/format/app_currencies.h"

QString currencySymbolFor(QStringView code) { return AppCurrencies::byCode(code.toString()).symbol; }
