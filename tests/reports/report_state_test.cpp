// The widget-free side of the reports: the custom report's lines and period,
// the default period of the product reports, the threshold typed in the stock
// panel and the rows handed to the table output.

#include "reports_fixture.h"

#include "base/format/number_format.h"
#include "state/reports/custom_report_data.h"
#include "state/reports/date_range_filter.h"
#include "state/reports/report_panels_providers.h"
#include "state/reports/report_table.h"

#include <QTimeZone>
#include <ctime>

namespace {

// Gives amounts that tell the lines apart: the payment methods are not in alphabetical order,
// SINPE is zero and shortage is zero, so an expected list shows both the order kept and what is
// left out.
ReportStatsModel sampleStats() {
  ReportStatsModel s;
  s.invoiceCount = 12;
  s.totalSales = 900;
  s.paymentMethodTotals = {{"Tarjeta", 150}, {"Efectivo", 750}, {"SINPE", 0}};
  s.overage = 100;
  s.shortage = 0;
  return s;
}

TEST(CustomReportLinesTest, SwitchesAndConditionsPickTheLines) {
  using Lines = CustomReportLines;
  CustomReportFilters all;
  // Payment lines keep the order of the totals. SINPE and the shortage, both 0, give no line,
  // while the invoice line carries the count in its label and the sales total as its amount.
  EXPECT_EQ(buildCustomReportLines(all, sampleStats()), (Lines{{"Total Facturas (12)", 900},
                                                               {"Ventas Totales", 900},
                                                               {"Tarjeta", 150},
                                                               {"Efectivo", 750},
                                                               {"Sobrante de Caja", 100}}));
  CustomReportFilters none = all.copyWith({.showTotalInvoices = false,
                                           .showPaymentMethods = false,
                                           .showTotalSales = false,
                                           .showOverage = false,
                                           .showShortage = false});
  EXPECT_TRUE(buildCustomReportLines(none, sampleStats()).empty());
  ReportStatsModel shortage;
  shortage.shortage = 40;
  // The two total lines stay even at 0; only the payment, overage and shortage lines depend on
  // there being an amount.
  EXPECT_EQ(buildCustomReportLines(all, shortage),
            (Lines{{"Total Facturas (0)", 0}, {"Ventas Totales", 0}, {"Faltante de Caja", 40}}));
}

TEST(CustomReportLinesTest, PeriodRunsFromFirstDayStartToLastDayEnd) {
  const QDate today(2026, 3, 31);
  CustomReportFilters f;
  // With no dates chosen the period falls back to the day passed in, from 00:00:00 to 23:59:59 of
  // 31 March.
  EXPECT_EQ(customReportPeriod(f, today),
            std::make_pair(QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))));
  f = f.copyWith(
      {.fromDate = QDateTime(QDate(2026, 3, 1), QTime(0, 0)), .toDate = QDateTime(QDate(2026, 2, 1), QTime(0, 0))});
  const auto p = customReportPeriod(f, today);
  EXPECT_GT(p.first, p.second);  // kept as chosen: an empty period
  // Spanish style groups with dots and puts a comma before two rounded decimals, so .456 becomes
  // ,46.
  EXPECT_EQ(formatMoneyEs(2500750.456), "2.500.750,46");
}

TEST(DateRangeFilterTest, LastDaysCountsCalendarDaysAcrossASpringForwardNight) {
  // A zone that moves its clocks (the suite runs pinned to one that does not).
  const QByteArray saved = qgetenv("TZ");
  qputenv("TZ", "America/New_York");
  // The C library rereads TZ only when told to, so the change of zone needs this call, and so does
  // the return below.
  tzset();
  // Thirty days with both ends counted: 19 to 28 February is 10 and 1 to 20 March is 20. Going
  // back 29 times 24 hours from midnight on 20 March would land at 23:00 on 18 February, because
  // the night of the change is an hour short.
  const DateRangeFilter r = DateRangeFilter::lastDays(QDate(2026, 3, 20));  // clocks moved on 8 March
  EXPECT_EQ(r.from, QDateTime(QDate(2026, 2, 19), QTime(0, 0)));
  EXPECT_EQ(r.from.time(), QTime(0, 0));
  EXPECT_EQ(r.from.date().daysTo(r.to.date()) + 1, 30);
  EXPECT_EQ(r.to, QDateTime(QDate(2026, 3, 20), QTime(23, 59, 59)));
  // The checks above are EXPECT, not ASSERT, so a failed one still reaches these lines and the
  // changed zone does not leak into later tests.
  qputenv("TZ", saved);
  tzset();
}

TEST(StockThresholdTest, OnlyWholeNumbersReplaceTheThreshold) {
  struct Case {
    const char* text;
    std::optional<qint64> value;
  } cases[] = {{"abc", std::nullopt}, {"", std::nullopt}, {"2.5", std::nullopt}, {"-1", -1}, {" 7 ", 7}};
  for (const auto& c : cases) EXPECT_EQ(parseStockThreshold(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(ReportTableTest, RowsAreTextsWithPlainAmounts) {
  const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 9));
  InventoryStockItemModel noCategory{"Queque", std::nullopt, 6, std::nullopt, false};
  InventoryStockItemModel low{"Pan", QStringLiteral("Panadería"), 5, 1234.5, true};
  const ReportTable stock = stockReportTable({low, noCategory}, at);
  EXPECT_EQ(stock.subtitle, "Generado el 2026-03-05 14:07:09");
  // The stock value is units times cost: 5 × 1234.50 = 6172.50, written without grouping.
  EXPECT_EQ(stock.rows[0], QStringList({"Pan", "Panadería", "5", "1234.50", "6172.50", "Bajo stock"}));
  // A missing category becomes a dash, but a missing cost counts as zero in both the cost and the
  // value columns.
  EXPECT_EQ(stock.rows[1], QStringList({"Queque", "—", "6", "0.00", "0.00", "OK"}));

  const ReportTable profit = profitReportTable({{"Pan", 2, 300, 200}, {"Leche", 1, 100, 150}}, at);
  // The percentage is profit over sales, not over cost: 100 / 300 gives 33%, and the loss below
  // gives -50 / 100 = -50%.
  EXPECT_EQ(profit.rows[0], QStringList({"Pan", "2", "300.00", "200.00", "100.00", "33%"}));
  EXPECT_EQ(profit.rows[1], QStringList({"Leche", "1", "100.00", "150.00", "-50.00", "-50%"}));

  const ProductSaleDetailModel a{QDateTime(QDate(2026, 3, 4), QTime(9, 5)), 41, "Pan", 2, 150, 300};
  // The title follows the count passed in, not the rows: the same single row gives a plural title
  // for 2 and its own product name for 1.
  EXPECT_EQ(productSalesReportTable({a}, 2, at).title, "Ventas de 2 productos");
  EXPECT_EQ(productSalesReportTable({a}, 1, at).title, "Ventas de Pan");
  EXPECT_EQ(productSalesReportTable({a}, 1, at).rows[0],
            QStringList({"04/03/2026 09:05", "Pan", "#41", "2", "150.00", "300.00"}));

  StockMovementModel sale;
  sale.type = StockMovementType::sale;
  sale.quantity = 3;
  sale.previousStock = 10;
  sale.newStock = 7;
  sale.productName = QStringLiteral("Pan");
  sale.createdAt = at;
  StockMovementModel reversal = sale;
  reversal.type = StockMovementType::saleReversal;
  reversal.previousStock = 7;
  reversal.newStock = 10;
  // Both movements hold a quantity of 3 without a sign; the row adds it, minus for 10 to 7 and
  // plus for 7 to 10. The last column is the stock after the movement.
  const ReportTable kardex = kardexReportTable({reversal, sale}, at);
  EXPECT_EQ(kardex.rows[0], QStringList({"05/03/2026 14:07", "Pan", "Reversión de venta", "+3", "10"}));
  EXPECT_EQ(kardex.rows[1], QStringList({"05/03/2026 14:07", "Pan", "Venta", "-3", "7"}));
}

}  // namespace
