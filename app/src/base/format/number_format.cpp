#include "base/format/number_format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

using u128 = unsigned __int128;

constexpr double kTwoPow53 = 9007199254740992.0;  // from here up every double is a whole number

u128 pow10(int n) {
  u128 r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

std::string digitsOf(u128 v) {
  if (v == 0) return "0";
  std::string s;
  while (v != 0) {
    s.push_back(char('0' + int(v % 10)));
    v /= 10;
  }
  return {s.rbegin(), s.rend()};
}

// round(absValue * 10^decimals), halves away from zero, computed on the exact
// binary value: absValue = m * 2^exp with m a 53-bit integer, so the scaled
// value m * 10^d * 2^exp fits in 128 bits and the remainder of the shift tells
// exactly whether the dropped part is below, at or above one half.
std::string scaledDigits(double absValue, int decimals) {
  if (absValue == 0) return "0";
  if (absValue >= kTwoPow53) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, absValue, std::chars_format::fixed, 0);
    std::string s(buf, r.ptr);
    s.append(std::size_t(decimals), '0');
    return s;
  }
  int exp = 0;
  const double mant = std::frexp(absValue, &exp);
  const auto m = static_cast<std::uint64_t>(std::ldexp(mant, 53));
  exp -= 53;  // absValue == m * 2^exp, exp <= 0 here
  const u128 scaled = u128(m) * pow10(decimals);
  if (exp == 0) return digitsOf(scaled);
  const int shift = -exp;
  if (shift >= 127) return "0";  // scaled < 2^84, far below one half of 2^shift
  u128 q = scaled >> shift;
  const u128 rem = scaled & ((u128(1) << shift) - 1);
  if (rem >= (u128(1) << (shift - 1))) ++q;
  return digitsOf(q);
}

QString assemble(bool negative, std::string digits, const NumberStyle& style) {
  const int decimals = style.decimals;
  if (digits.size() < std::size_t(decimals) + 1) digits.insert(0, std::size_t(decimals) + 1 - digits.size(), '0');
  const std::size_t intLen = digits.size() - std::size_t(decimals);
  QString out;
  out.reserve(int(digits.size() + digits.size() / 3 + 3));
  if (negative) out.append(u'-');
  for (std::size_t i = 0; i < intLen; ++i) {
    if (i > 0 && !style.groupSeparator.isNull() && (intLen - i) % 3 == 0) out.append(style.groupSeparator);
    out.append(QLatin1Char(digits[i]));
  }
  if (decimals > 0) {
    out.append(style.decimalSeparator);
    for (std::size_t i = intLen; i < digits.size(); ++i) out.append(QLatin1Char(digits[i]));
  }
  return out;
}

}  // namespace

QString formatNumber(double value, const NumberStyle& style) {
  NumberStyle s = style;
  if (s.decimals < 0) s.decimals = 0;
  if (s.decimals > 9) s.decimals = 9;
  if (!std::isfinite(value)) value = 0;
  // A negative amount keeps its sign even when it rounds to zero ("-0.00" is
  // what the documents print, in red where they colour negatives); a negative
  // zero is no amount below zero and prints as "0.00".
  return assemble(value < 0, scaledDigits(std::fabs(value), s.decimals), s);
}

QString formatMoney(double value) { return formatNumber(value, NumberStyle::english(2)); }

QString formatMoneyEs(double value) { return formatNumber(value, NumberStyle::spanish(2)); }

std::optional<std::int64_t> roundToCents(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double a = std::fabs(value);
  // int64 max / 100 is about 9.22e16; anything at or above 9.2e16 is refused.
  if (a >= 9.2e16) return std::nullopt;
  std::int64_t cents = 0;
  if (a >= kTwoPow53) {
    cents = static_cast<std::int64_t>(a) * 100;
  } else {
    const std::string d = scaledDigits(a, 2);
    for (char c : d) cents = cents * 10 + (c - '0');
  }
  return std::signbit(value) ? -cents : cents;
}

QString formatCents(std::int64_t cents, const NumberStyle& style) {
  const bool negative = cents < 0;
  // Magnitude through unsigned arithmetic so INT64_MIN does not overflow.
  const std::uint64_t mag = negative ? std::uint64_t(0) - std::uint64_t(cents) : std::uint64_t(cents);
  NumberStyle s = style;
  s.decimals = 2;
  return assemble(negative, digitsOf(mag), s);
}

double centsToDouble(std::int64_t cents) { return double(cents) / 100.0; }
