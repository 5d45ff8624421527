#pragma once
// The currency symbol of an ISO 4217 code, as every amount shown or printed
// carries it. Codes compare exactly ("usd" is not "USD"); an unknown or empty
// code gives the colón sign "₡".
//
// This is the one seam for symbol look-ups in the formatting code: when the
// currency table (AppCurrencies) lands, this function answers
// AppCurrencies::byCode(code).symbol and the table below goes away.

#include <QString>
#include <QStringView>

QString currencySymbolFor(QStringView code);
