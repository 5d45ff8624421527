/*
 * Pins the exact text and cent values that the number formatting gives, largely by tables of a
 * double and its expected result. Money formatting and cent rounding work on the value the double
 * really holds and move ties away from zero. The shortest form instead keeps just enough digits to
 * read back the same double. Values that are not finite become 0.00 as money, no value in cents
 * and a word in the shortest form.
 */
#include "base/format/number_format.h"
#include "base/format/shortest_double.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// One double with its text in both styles, which differ only in their marks: 1234.5 is 1,234.50 in
// English and 1.234,50 in Spanish.
struct MoneyCase {
  double value;
  const char* english;
  const char* spanish;
};

TEST(NumberFormat, MoneyRoundsHalvesAwayFromZeroOnTheExactValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const MoneyCase cases[] = {
      {0, "0.00", "0,00"},
      {0.125, "0.13", "0,13"},  // exactly representable tie
      {-0.125, "-0.13", "-0,13"},
      {1.125, "1.13", "1,13"},
      {2.5e-1, "0.25", "0,25"},
      {1.005, "1.00", "1,00"},  // really 1.00499999…
      {2.675, "2.67", "2,67"},  // really 2.67499999…
      {0.005, "0.01", "0,01"},  // really 0.00500000…01
      {999.995, "1,000.00", "1.000,00"},
      {1234.5, "1,234.50", "1.234,50"},
      {-1234.5, "-1,234.50", "-1.234,50"},
      {-1500, "-1,500.00", "-1.500,00"},
      {100, "100.00", "100,00"},
      {1000, "1,000.00", "1.000,00"},
      {123456789012345.67, "123,456,789,012,345.67", "123.456.789.012.345,67"},
      {9007199254740992.0, "9,007,199,254,740,992.00", "9.007.199.254.740.992,00"},
      {1e20, "100,000,000,000,000,000,000.00", "100.000.000.000.000.000.000,00"},
      {-0.001, "-0.00", "-0,00"},  // below zero, however little
      {-0.004999, "-0.00", "-0,00"},
      {0.001, "0.00", "0,00"},
      {-0.0, "0.00", "0,00"},
      {1e-300, "0.00", "0,00"},
      {nan, "0.00", "0,00"},
      {inf, "0.00", "0,00"},
      {-inf, "0.00", "0,00"},
  };
  for (const MoneyCase& c : cases) {
    EXPECT_EQ(formatMoney(c.value), QString::fromUtf8(c.english)) << c.value;
    EXPECT_EQ(formatMoneyEs(c.value), QString::fromUtf8(c.spanish)) << c.value;
  }
  // The reason for doing it by hand: the C library rounds the tie to even.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", 0.125);
  EXPECT_STREQ(buf, "0.12");
}

TEST(NumberFormat, OtherDecimalsAndPlainStyle) {
  EXPECT_EQ(formatNumber(2.5, NumberStyle::plain(0)), "3");
  EXPECT_EQ(formatNumber(-2.5, NumberStyle::plain(0)), "-3");
  EXPECT_EQ(formatNumber(1234567.0, NumberStyle::english(0)), "1,234,567");
  EXPECT_EQ(formatNumber(0.0625, NumberStyle::plain(3)), "0.063");
  EXPECT_EQ(formatNumber(1234.5, NumberStyle::plain(2)), "1234.50");
  EXPECT_EQ(formatNumber(1.0 / 3.0, NumberStyle::english(9)), "0.333333333");
}

TEST(NumberFormat, CentsHelpers) {
  EXPECT_EQ(roundToCents(0.125), 13);
  EXPECT_EQ(roundToCents(-0.125), -13);
  EXPECT_EQ(roundToCents(19.99), 1999);
  EXPECT_EQ(roundToCents(1.005), 100);
  EXPECT_EQ(roundToCents(0), 0);
  // 2^53 times 100 still fits a signed 64-bit count of cents; 1e17 would be 1e19 cents, above the
  // limit of about 9.22e18, and gives no value.
  EXPECT_EQ(roundToCents(9007199254740992.0), 900719925474099200);
  EXPECT_EQ(roundToCents(std::nan("")), std::nullopt);
  EXPECT_EQ(roundToCents(1e17), std::nullopt);
  EXPECT_EQ(roundToCents(-std::numeric_limits<double>::infinity()), std::nullopt);

  EXPECT_EQ(formatCents(123456), "1,234.56");
  EXPECT_EQ(formatCents(-5), "-0.05");
  EXPECT_EQ(formatCents(0), "0.00");
  EXPECT_EQ(formatCents(123456, NumberStyle::spanish()), "1.234,56");
  // The lowest 64-bit value has no positive counterpart in the same type, so its digits cannot be
  // had by simply changing the sign.
  EXPECT_EQ(formatCents(std::numeric_limits<std::int64_t>::min()), "-92,233,720,368,547,758.08");
  EXPECT_DOUBLE_EQ(centsToDouble(-1999), -19.99);

  // Deciding in cents: 0.1 + 0.2 paid against 0.3 due is exactly settled.
  EXPECT_EQ(*roundToCents(0.1) + *roundToCents(0.2), *roundToCents(0.3));
}

TEST(ShortestDouble, Table) {
  const double inf = std::numeric_limits<double>::infinity();
  // Plain digits run from 0.000001 up to 1e20, while 1e-7 and 1e21 take an exponent. Whole values
  // in plain digits keep a .0, and negative zero keeps its sign, unlike in money.
  const std::pair<double, const char*> cases[] = {
      {1.0, "1.0"},
      {100, "100.0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {12.5, "12.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123456789012.0, "123456789012.0"},
      {1e20, "100000000000000000000.0"},
      {1e21, "1e+21"},
      {1.5e-7, "1.5e-7"},
      {1e-7, "1e-7"},
      {0.000001, "0.000001"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::nan(""), "NaN"},
      {inf, "Infinity"},
      {-inf, "-Infinity"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(shortestDouble(value), QString::fromLatin1(text)) << text;
}

TEST(ShortestDouble, ReadsBackAsTheSameDouble) {
  // 9007199254740993 lies between two doubles, so the literal already holds 9007199254740992, and
  // that is what must come back.
  const double values[] = {0.1, 1.0 / 3, 2.0 / 3, 1e-7, 123.456, 9007199254740993.0, 1e300, 4.35, 0.3, -7.25e-12};
  for (double v : values) {
    const std::string s = shortestDoubleUtf8(v);
    double back = 0;
    std::from_chars(s.data(), s.data() + s.size(), back);
    EXPECT_EQ(back, v) << s;
  }
}

}  // namespace
