#pragma once
// Fixed-decimal number texts for money and quantities.
//
// Rounding is half away from zero on the exact binary value of the double:
// 0.125 is exactly representable, so it gives "0.13" (printf's round-half-even
// gives "0.12"); 1.005 is really 1.00499999…, so it gives "1.00".
//
//   formatMoney(1234.5)      "1,234.50"     the "#,##0.00" pattern of printed documents
//   formatMoney(-1234.5)     "-1,234.50"
//   formatMoneyEs(1234.5)    "1.234,50"     the Spanish style some documents ask for
//   formatNumber(2.5, NumberStyle::plain(0))   "3"
//
// A value that is not finite formats as zero. A negative value keeps its
// minus sign even when it rounds to zero (-0.001 gives "-0.00"); negative
// zero gives "0.00".

#include <QChar>
#include <QString>

#include <cstdint>
#include <optional>

struct NumberStyle {
  QChar groupSeparator = u',';  // '\0' for no grouping
  QChar decimalSeparator = u'.';
  int decimals = 2;  // 0..9

  static NumberStyle english(int decimals = 2) { return {u',', u'.', decimals}; }
  static NumberStyle spanish(int decimals = 2) { return {u'.', u',', decimals}; }
  static NumberStyle plain(int decimals = 2) { return {QChar(), u'.', decimals}; }
};

QString formatNumber(double value, const NumberStyle& style);
QString formatMoney(double value);    // "#,##0.00" with comma groups and a point
QString formatMoneyEs(double value);  // "#.##0,00" with point groups and a comma

// Integer cents: money arithmetic that decides something is done in these.
// nullopt for a value that is not finite or does not fit in 64 bits of cents.
std::optional<std::int64_t> roundToCents(double value);
QString formatCents(std::int64_t cents, const NumberStyle& style = NumberStyle::english());
double centsToDouble(std::int64_t cents);
