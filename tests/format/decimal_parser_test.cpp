/*
 * Checks the parsing of typed numbers, both as doubles and as whole cents. Input outside the plain
 * decimal form gives an empty optional, while amountOrZero() turns it into 0. Commas are refused
 * unless the options allow them.
 */
#include "base/format/decimal_parser.h"

#include <QString>

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(DecimalParser, AcceptsPlainDecimals) {
  const std::pair<const char16_t*, double> cases[] = {
      {u"12", 12}, {u"-3.50", -3.5},  {u".5", 0.5}, {u"7.", 7},          {u"  42  ", 42},
      {u"+1", 1},  {u"0001.10", 1.1}, {u"0", 0},    {u"-0.125", -0.125}, {u"123456789012.34", 123456789012.34},
  };
  for (const auto& [text, value] : cases) {
    const auto v = parseDecimal(QStringView(text));
    // ASSERT stops the test here, since reading an empty optional on the next line would be
    // undefined.
    ASSERT_TRUE(v.has_value()) << QString::fromUtf16(text).toStdString();
    EXPECT_EQ(*v, value);
  }
}

TEST(DecimalParser, RefusesWhatIsNotAPlainFiniteDecimal) {
  // A 1 with 400 zeros is well formed but far above the largest double, about 1.8e308.
  const QString huge = QStringLiteral("1") + QString(400, u'0');
  const QString refused[] = {
      QString(),
      QStringLiteral(" "),
      QStringLiteral("-"),
      QStringLiteral("."),
      QStringLiteral("+."),
      QStringLiteral("1e3"),
      QStringLiteral("1E3"),
      QStringLiteral("1e-5"),
      QStringLiteral("inf"),
      QStringLiteral("Infinity"),
      QStringLiteral("-inf"),
      QStringLiteral("nan"),
      QStringLiteral("NaN"),
      QStringLiteral("0x10"),
      QStringLiteral("1.2.3"),
      QStringLiteral("1,234"),
      QStringLiteral("12a"),
      QStringLiteral("--1"),
      QStringLiteral("1 000"),
      QString::fromUtf8("١٢"),
      huge,
  };
  // The list includes words and forms that general number parsers often accept, such as exponents,
  // "inf" and hex.
  for (const QString& text : refused) EXPECT_EQ(parseDecimal(text), std::nullopt) << text.toStdString();
  EXPECT_EQ(parseCents(QStringLiteral("1e3")), std::nullopt);
}

TEST(DecimalParser, ThousandsCommasIgnoredWhereAsked) {
  const DecimalParseOptions commas{.ignoreThousandsCommas = true};
  EXPECT_EQ(parseDecimal(u"1,234.5", commas), 1234.5);
  EXPECT_EQ(parseDecimal(u"12,5", commas), 125);  // every comma goes, even a decimal one
  EXPECT_EQ(parseDecimal(u"1,234,567", commas), 1234567);
  // Once the comma is dropped no digit is left.
  EXPECT_EQ(parseDecimal(u",", commas), std::nullopt);
  EXPECT_EQ(parseDecimal(u"1,2e3", commas), std::nullopt);

  // amountOrZero() ignores thousands commas without being given options.
  EXPECT_EQ(amountOrZero(u"1,234.5"), 1234.5);
  EXPECT_EQ(amountOrZero(u"abc"), 0);
  EXPECT_EQ(amountOrZero(u"nan"), 0);
  EXPECT_EQ(amountOrZero(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(amountOrZero(-2.5), -2.5);
}

TEST(DecimalParser, CentsFromTheTypedDigits) {
  const DecimalParseOptions commas{.ignoreThousandsCommas = true};
  // Half a cent rounds away from zero: 12.5 becomes 13 and -12.5 becomes -13, while 12.49 becomes
  // 12.
  EXPECT_EQ(parseCents(u"0.125"), 13);
  EXPECT_EQ(parseCents(u"-0.125"), -13);
  EXPECT_EQ(parseCents(u"0.1249"), 12);
  // The nearest double lies slightly below 1.005 and would round to 100.
  EXPECT_EQ(parseCents(u"1.005"), 101);  // the typed value, not the nearest double
  EXPECT_EQ(parseCents(u"19.99"), 1999);
  EXPECT_EQ(parseCents(u"7"), 700);
  EXPECT_EQ(parseCents(u".5"), 50);
  EXPECT_EQ(parseCents(u"1,234.5", commas), 123450);
  // The largest 64-bit cent count still fits; one cent more is refused instead of wrapping round.
  EXPECT_EQ(parseCents(u"92233720368547758.07"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(parseCents(u"92233720368547758.08"), std::nullopt);
  EXPECT_EQ(parseCents(u"abc"), std::nullopt);
}

}  // namespace
