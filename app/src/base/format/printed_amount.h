#pragma once
// Reads a typed amount the way the program prints amounts ("10,000.00"): a
// comma before each group of exactly three digits, a point before at most two
// decimals. Anything else reads no amount, so that a text a person could take
// for another number is never stored as one.
//
//   parsePrintedAmount(u"1,000")          1000
//   parsePrintedAmount(u"1,000,000.50")   1000000.5
//   parsePrintedAmount(u"10000")          10000
//   parsePrintedAmount(u"12,5")           nullopt  (a comma before no group of three)
//   parsePrintedAmount(u"1.000")          nullopt  (three decimals)
//   parsePrintedAmount(u"-5")             nullopt  (no sign: an amount handed over)

#include <QStringView>

#include <optional>

// Surrounding blanks are ignored; the first group has one to three digits when
// commas follow it; "7." and ".5" read 7 and 0.5 (a text still being typed).
std::optional<double> parsePrintedAmount(QStringView text);
