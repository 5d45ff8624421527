/*
 * Turns typed amounts into numbers in two steps: split checks the characters and separates sign,
 * whole digits and decimals, then parseDecimal or parseCents builds a value from those pieces.
 * Refusals travel up as nullopt, and the amountOrZero overloads turn them, or a non-finite double,
 * into 0.
 */
#include "base/format/decimal_parser.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

struct Parts {
  bool negative = false;
  std::string intDigits;
  std::string fracDigits;
};

std::optional<Parts> split(QStringView text, DecimalParseOptions options) {
  text = text.trimmed();
  Parts p;
  qsizetype i = 0;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
    p.negative = text[i] == u'-';
    ++i;
  }
  bool point = false;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c >= u'0' && c <= u'9') {
      (point ? p.fracDigits : p.intDigits).push_back(char(c));
    } else if (c == u'.' && !point) {
      point = true;
    } else if (c == u',' && options.ignoreThousandsCommas) {
      // Commas are dropped wherever they stand, even after the point: "1.2,3" reads 1.23.
      continue;
    } else {
      return std::nullopt;
    }
  }
  if (p.intDigits.empty() && p.fracDigits.empty()) return std::nullopt;
  return p;
}

}  // namespace

std::optional<double> parseDecimal(QStringView text, DecimalParseOptions options) {
  const auto p = split(text, options);
  if (!p) return std::nullopt;
  // Rebuilt because from_chars takes no leading '+'; ".5" becomes "0.5" and "7." becomes "7".
  std::string s = p->negative ? "-" : "";
  s += p->intDigits.empty() ? "0" : p->intDigits;
  if (!p->fracDigits.empty()) s += "." + p->fracDigits;
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::int64_t> parseCents(QStringView text, DecimalParseOptions options) {
  const auto p = split(text, options);
  if (!p) return std::nullopt;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t cents = 0;
  auto push = [&](char c) {
    const int d = c - '0';
    // Tested before multiplying, since signed overflow is undefined.
    if (cents > (kMax - d) / 10) return false;
    cents = cents * 10 + d;
    return true;
  };
  for (char c : p->intDigits)
    if (!push(c)) return std::nullopt;
  // The padding guarantees two decimals to push: "5" becomes "500", giving 50 cents. For "0.125",
  // 12 is pushed and the third decimal, 5, lifts it to 13.
  const std::string frac = p->fracDigits + "00";
  if (!push(frac[0]) || !push(frac[1])) return std::nullopt;
  // Half away from zero: the third decimal decides, the rest cannot change a tie upward further.
  if (frac.size() > 2 && frac[2] >= '5') {
    if (cents == kMax) return std::nullopt;
    ++cents;
  }
  // The sign comes last, so rounding the magnitude up moves negatives away from zero too: "-0.125"
  // gives -13.
  return p->negative ? -cents : cents;
}

double amountOrZero(QStringView text) { return parseDecimal(text, {.ignoreThousandsCommas = true}).value_or(0.0); }

double amountOrZero(double value) { return std::isfinite(value) ? value : 0.0; }
