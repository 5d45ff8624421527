#pragma once
// Payroll amounts (a salary, a vale, an abono) are whole colones. A point or a
// comma may separate thousands, only between groups of exactly three digits,
// so a salary typed the Spanish way ("350.000") and the way the program
// prints amounts ("350,000") both read three hundred and fifty thousand, and
// nothing is ever read a thousand times too small.
//
//   readPayrollAmount(u"350.000")     350000
//   readPayrollAmount(u"350,000")     350000
//   readPayrollAmount(u" 1.500.000")  1500000
//   readPayrollAmount(u"350.5")       nullopt  (not a thousands group: refused, never cut)
//   readPayrollAmount(u"1,000.000")   nullopt  (two kinds of separator)
//   readPayrollAmount(u"abc")         nullopt
//   payrollAmountText(350000)         "350,000"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// At most this many digits (below a trillion colones).
inline constexpr int kPayrollAmountMaxDigits = 12;

// Surrounding blanks are ignored; no sign, no decimals. nullopt when the text
// reads no whole amount that one way.
std::optional<std::int64_t> readPayrollAmount(QStringView text);

// Grouped with commas, as the program prints amounts: "350,000", "0".
QString payrollAmountText(std::int64_t amount);
