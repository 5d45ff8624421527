#pragma once
// The currency symbol of an ISO 4217 code, as every amount shown or printed
// carries it: the currency table's symbol. Codes compare exactly ("usd" is
// not "USD"); an unknown or empty code gives the colón sign "₡".

#include <QString>
#include <QStringView>

QString currencySymbolFor(QStringView code);
