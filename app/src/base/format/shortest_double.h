#pragma once
// The shortest text that reads back as the same double, in the form stored
// JSON and logs use: plain digits between 1e-7 and 1e21, ".0" on whole values,
// exponent form outside that range.
//
//   1.0 -> "1.0"    0.1 -> "0.1"    -2.5 -> "-2.5"    1e21 -> "1e+21"
//   1.5e-7 -> "1.5e-7"    123456789012.0 -> "123456789012.0"    -0.0 -> "-0.0"
//   NaN -> "NaN"    infinity -> "Infinity" / "-Infinity"

#include <QString>

#include <string>

QString shortestDouble(double value);
std::string shortestDoubleUtf8(double value);
