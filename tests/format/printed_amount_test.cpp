#include "base/format/printed_amount.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Each text with what it reads; nullopt: no amount.
TEST(PrintedAmount, ReadsTheWayAmountsArePrinted) {
  const std::pair<const char16_t*, std::optional<double>> cases[] = {
      {u"1,000", 1000},
      {u"10,000", 10000},
      {u"1,000.50", 1000.5},
      {u"1,000,000.50", 1000000.5},
      {u"999,999", 999999},
      {u"10000", 10000},
      {u"12.5", 12.5},
      {u"0.05", 0.05},
      {u" 2,950.00 ", 2950},
      {u"7.", 7},
      {u".5", 0.5},
      {u"0", 0},
      // A comma before anything but a group of exactly three digits.
      {u"12,5", std::nullopt},
      {u"3,50", std::nullopt},
      {u"1,0000", std::nullopt},
      {u"1000,000", std::nullopt},
      {u"1,000,00", std::nullopt},
      {u",000", std::nullopt},
      {u"1,", std::nullopt},
      {u"1,.50", std::nullopt},
      {u"1,000,", std::nullopt},
      // More than two decimals, or grouping after the point.
      {u"1.000", std::nullopt},
      {u"12.505", std::nullopt},
      {u"1.000,50", std::nullopt},
      {u"1.2.3", std::nullopt},
      // Not an amount at all.
      {u"abc", std::nullopt},
      {u"", std::nullopt},
      {u".", std::nullopt},
      {u"-5", std::nullopt},
      {u"+5", std::nullopt},
      {u"1e3", std::nullopt},
      {u"1 000", std::nullopt},
      {u"inf", std::nullopt},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(parsePrintedAmount(QStringView(text)), value) << QString::fromUtf16(text).toStdString();
}

}  // namespace
