// The editor's widget-free rules: paper keys, typing limits, the layout
// switch, preview widths and the proportions of the sample invoice columns.

#include "state/printing/print_design_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace print_design;

// The last row shows the A4 match is not on the whole string: "Carta A4" still gives a4. An
// unlisted roll such as 44mm and an empty setting both fall back to ticket_80.
TEST(PrintDesignRules, PaperKeys) {
  const std::vector<std::pair<QString, QString>> cases = {{"A4", "a4"},          {"a4", "a4"},
                                                          {" a4 ", "a4"},        {"58mm", "ticket_58"},
                                                          {"80mm", "ticket_80"}, {"44mm", "ticket_80"},
                                                          {"", "ticket_80"},     {"Carta A4", "a4"}};
  for (const auto& [paper, key] : cases) EXPECT_EQ(paperKey(paper), key) << paper.toStdString();
}

TEST(PrintDesignRules, PreviewWidthsAndLayoutSwitch) {
  EXPECT_EQ(ticketPreviewWidth(QStringLiteral("ticket_80")), 480);
  EXPECT_DOUBLE_EQ(ticketPreviewScale(QStringLiteral("ticket_80")), 1.05);
  EXPECT_EQ(ticketPreviewWidth(QStringLiteral("ticket_58")), 400);
  EXPECT_DOUBLE_EQ(ticketPreviewScale(QStringLiteral("ticket_58")), 1.0);
  // The two widths sit on either side of the switch, so 1100 itself already counts as side by
  // side.
  EXPECT_FALSE(sideBySide(1099));
  EXPECT_TRUE(sideBySide(1100));
}

TEST(PrintDesignRules, TypingStopsAtEachFieldsLimit) {
  for (const int limit : {kBusinessNameLimit, kPhoneLimit, kAddressLimit, kFooterLimit}) {
    const QString full(limit, u'x');
    // With limit 20, 19 characters plus one gives 20. The next try types a "y" into a row of "x",
    // so a result that swapped the last character would also show up.
    EXPECT_EQ(acceptTyping(QString(limit - 1, u'x'), QStringLiteral("x"), limit), full) << limit;
    EXPECT_EQ(acceptTyping(full, QStringLiteral("y"), limit), full) << limit;  // the next character is refused
  }
  // The loop above passes for whatever values the constants have, so the numbers themselves are
  // pinned here.
  EXPECT_EQ(kBusinessNameLimit, 70);
  EXPECT_EQ(kPhoneLimit, 20);
  EXPECT_EQ(kAddressLimit, 75);
  EXPECT_EQ(kFooterLimit, 80);
}

// Divides by the sum over the columns passed in, so a hidden column leaves the divisor too. An
// unknown heading gives 0; an empty list would give 0/0, which is why the callers assert the size
// first.
double share(const std::vector<PreviewColumn>& cols, const char* heading) {
  double total = 0;
  double mine = 0;
  for (const PreviewColumn& c : cols) {
    total += c.proportion;
    if (c.heading == QString::fromUtf8(heading)) mine = c.proportion;
  }
  return mine / total;
}

TEST(PrintDesignRules, HiddenColumnsKeepTheOthersProportions) {
  BillingPreviewModel d;
  EXPECT_EQ(invoicePreviewColumns(d, false).size(), 4u);
  d.showQuantity = false;
  d.showUnitPrice = false;
  const auto a4 = invoicePreviewColumns(d, false);
  ASSERT_EQ(a4.size(), 2u);
  EXPECT_DOUBLE_EQ(share(a4, "Producto"), 4.0 / 6.0);  // 4 : 2
  const auto ticket = invoicePreviewColumns(d, true);
  ASSERT_EQ(ticket.size(), 2u);
  EXPECT_DOUBLE_EQ(share(ticket, "Producto"), 4.0 / 7.0);  // 4 : 3
  EXPECT_EQ(ticket[1].heading, "Total");
}

TEST(PrintDesignRules, SummaryBlockAndAlignment) {
  ClosingPreviewModel off;
  for (bool* f : {&off.showTotalSales, &off.showTotalReported, &off.showDifference, &off.showOpeningAmount,
                  &off.showAdditions, &off.showWithdrawals})
    *f = false;
  EXPECT_FALSE(showsClosingSummary(off));
  // One switch of the six is enough to bring the summary block back.
  off.showAdditions = true;
  EXPECT_TRUE(showsClosingSummary(off));
  EXPECT_EQ(businessBlockAlign(QStringLiteral("left")), BlockAlign::Left);
  EXPECT_EQ(businessBlockAlign(QStringLiteral("right")), BlockAlign::Right);
  // A value other than left or right, here "justify", ends up centred.
  EXPECT_EQ(businessBlockAlign(QStringLiteral("justify")), BlockAlign::Center);
}

}  // namespace
