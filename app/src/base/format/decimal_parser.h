#pragma once
// The one strict parser for amounts a person types.
//
// Accepted, after trimming surrounding blanks: an optional sign, digits with
// at most one decimal point, at least one digit ("12", "-3.50", ".5", "7.").
// Refused: exponents ("1e3"), "inf", "nan", hexadecimal, grouping other than
// the commas stripped on request, several points, anything else, and numbers
// too large to be finite. Only ASCII digits count.
//
//   parseDecimal(u"1,234.5", {.ignoreThousandsCommas = true})   1234.5
//   parseDecimal(u"12,5",   {.ignoreThousandsCommas = true})    125  (every comma goes)
//   parseDecimal(u"1e3")                                         nullopt
//   parseCents(u"0.125")                                         13   (on the typed digits)
//   amountOrZero(u"abc")                                         0

#include <QStringView>

#include <cstdint>
#include <optional>

struct DecimalParseOptions {
  bool ignoreThousandsCommas = false;  // drop every ',' before reading
};

std::optional<double> parseDecimal(QStringView text, DecimalParseOptions options = {});

// Exact: rounds the typed decimal digits to cents, halves away from zero,
// without passing through a double. nullopt when refused or out of range.
std::optional<std::int64_t> parseCents(QStringView text, DecimalParseOptions options = {});

// The reading rule of money texts in displays and documents: commas dropped,
// then parseDecimal; a text that does not read counts as 0.
double amountOrZero(QStringView text);
// A number that is not finite counts as 0.
double amountOrZero(double value);
