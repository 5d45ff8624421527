/*
 * Takes the shortest round-trip digits from std::to_chars in scientific form, then lays them out
 * again as plain or exponent text according to where the decimal point falls.
 */
#include "base/format/shortest_double.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

std::string shortestDoubleUtf8(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  // Negative zero equals 0 and is not below it, so only signbit can tell its sign.
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";

  // Shortest round-trip digits and decimal exponent from the scientific form.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  const std::string sci(buf, r.ptr);
  const auto ePos = sci.find('e');
  std::string digits;
  for (std::size_t i = 0; i < ePos; ++i)
    if (sci[i] != '.') digits.push_back(sci[i]);
  const int exp10 = std::atoi(sci.c_str() + ePos + 1);
  const int k = int(digits.size());
  const int n = exp10 + 1;  // position of the decimal point after the first n digits

  std::string out = value < 0 ? "-" : "";
  // Whole values: 1200 has digits "12" and n = 4, so two zeros are added before ".0".
  if (k <= n && n <= 21) {
    out += digits;
    out.append(std::size_t(n - k), '0');
    out += ".0";
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, std::size_t(n));
    out += '.';
    out += digits.substr(std::size_t(n));
  } else if (-6 < n && n <= 0) {
    // 0.001 has n = -2: two zeros, then "1". At n = -6, as in 1.5e-7, the exponent form takes
    // over.
    out += "0.";
    out.append(std::size_t(-n), '0');
    out += digits;
  } else {
    out += digits.substr(0, 1);
    if (k > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += (n - 1) >= 0 ? "+" : "-";
    out += std::to_string(std::abs(n - 1));
  }
  return out;
}

QString shortestDouble(double value) { return QString::fromStdString(shortestDoubleUtf8(value)); }
