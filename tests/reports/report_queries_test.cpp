// The report queries over one small day of sales: active and voided invoices,
// the two bounds of the period, two payment methods sharing a name, a closing
// with an overage and a shortage, and a withdrawal.

#include "reports_fixture.h"

#include "store/engine/app_database.h"
#include "data/inventory/stock_movements_dao.h"
#include "data/reports/reports_repository.h"
#include "state/reports/custom_report_data.h"
#include "state/reports/report_table.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>

namespace {

// Stages rows in the database and compares what the report queries return with results worked out
// by hand or rebuilt another way. SetUp clears the sales and product tables and stages one day, 10
// March 2026, plus rows on the following midnight that must stay outside it. Tests then read
// through run, and several stage more rows on top, on other dates or with other ids so that they
// don't disturb the shared ones. The later tests check that paged reads, totals and printed rows
// agree with the whole lists.
class ReportQueriesTest : public ReportsTest {
protected:
  const QDateTime from = QDateTime(QDate(2026, 3, 10), QTime(0, 0, 0));
  const QDateTime to = QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59));

  void SetUp() override {
    // Both bounds belong to the period: invoice 1 sits on start and invoice 2 on end, while
    // nextDay is just one second past end.
    const qint64 start = secs(2026, 3, 10), end = secs(2026, 3, 10, 23, 59, 59), noon = secs(2026, 3, 10, 12);
    const qint64 nextDay = secs(2026, 3, 11);
    QStringList sql = {
        "DELETE FROM invoice_items",
        "DELETE FROM payments",
        "DELETE FROM invoices",
        "DELETE FROM products",
        "DELETE FROM categories",
        "DELETE FROM payment_methods",
        "INSERT INTO categories (id, name) VALUES (1, 'Panadería')",
        // Pan costs 100 and sells 2 for 300 (33 %); Queque has no cost (100 %);
        // Leche costs 150 and sells for 100 (-50 %); Agua sells for nothing (0 %).
        "INSERT INTO products (id, name, category_id, price, cost, stock) VALUES"
        " (1, 'Pan', 1, 150, 100, 5), (2, 'Queque', NULL, 200, NULL, 6), (3, 'Leche', 1, 100, 150, 20),"
        " (4, 'Agua', NULL, 0, 10, 0)",
        "INSERT INTO payment_methods (id, name) VALUES (1, 'Efectivo'), (2, 'Tarjeta'), (3, 'Efectivo')",
    };
    // The %3 marker appears twice, so subtotal and total get the same amount.
    auto invoice = [&](int id, qint64 date, double total, const char* status) {
      sql << QStringLiteral("INSERT INTO invoices (id, customer_id, fiscal_close_id, user_id, date, subtotal, total,"
                            " status) VALUES (%1, 1, 1, 1, %2, %3, %3, '%4')")
                 .arg(id)
                 .arg(date)
                 .arg(total)
                 .arg(QLatin1String(status));
    };
    auto item = [&](int invoiceId, int productId, int qty, double price) {
      sql << QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id, quantity, price, total)"
                            " VALUES (%1, %2, %3, %4, %5)")
                 .arg(invoiceId)
                 .arg(productId)
                 .arg(qty)
                 .arg(price)
                 .arg(qty * price);
    };
    // Payments are dated 0, far outside the tested periods, so a report can count them only
    // through the date of their invoice.
    auto payment = [&](int invoiceId, int methodId, double amount) {
      sql << QStringLiteral("INSERT INTO payments (invoice_id, method_id, amount, date) VALUES (%1, %2, %3, 0)")
                 .arg(invoiceId)
                 .arg(methodId)
                 .arg(amount);
    };
    invoice(1, start, 300, "active");
    item(1, 1, 2, 150);
    payment(1, 2, 150);
    // Invoice 1 is split between Tarjeta and Efectivo, and invoice 2 is paid with method 3, also
    // named Efectivo. Grouped by name, Efectivo gets 150 + 300 = 450.
    payment(1, 1, 150);
    invoice(2, end, 300, "active");
    item(2, 2, 1, 200);
    item(2, 3, 1, 100);
    item(2, 4, 1, 0);
    payment(2, 3, 300);
    // Voided at noon, well inside the period: if its status were ignored, sales would read 1600
    // instead of 600.
    invoice(3, noon, 1000, "voided");
    item(3, 1, 10, 100);
    payment(3, 1, 1000);
    invoice(4, nextDay, 500, "active");
    item(4, 1, 5, 100);
    payment(4, 1, 500);
    // The sign of the difference decides its side: 100 is an overage and -100 a shortage. The 999
    // falls on the next day and must not show in this one.
    sql << QStringLiteral("INSERT INTO fiscal_closure_details (closure_id, payment_method, difference, created_at)"
                          " VALUES (1, 'Efectivo', 100, %1), (1, 'Tarjeta', -100, %1), (1, 'Efectivo', 999, %2)")
               .arg(noon)
               .arg(nextDay);
    // Withdrawals are staged with both signs, -40 and 25, and are expected back as 40 and 25. The
    // deposit of 70 must not count as one.
    sql << QStringLiteral("INSERT INTO cash_movements (closure_id, method_id, amount, type, created_at, work_shift_id)"
                          " VALUES (1, 1, -40, 'withdraw', %1, 1), (1, 1, 70, 'deposit', %1, 1),"
                          " (1, 1, 25, 'withdraw', %2, 1)")
               .arg(noon)
               .arg(nextDay);
    stage(sql);
  }
};

TEST_F(ReportQueriesTest, CustomStatsCountOnlyActiveInvoicesInsideBothBounds) {
  // Local copies let the lambda hold the bounds by value; naming the members from and to in it
  // would capture this instead.
  const QDateTime f = from, t = to;
  const ReportStatsModel stats = run([f, t](AppDatabase& d) { return ReportsRepository(d).getCustomReportData(f, t); });
  EXPECT_EQ(stats.invoiceCount, 2);
  EXPECT_DOUBLE_EQ(stats.totalSales, 600.0);
  // Comparing vectors checks the order as well as the sums, so Tarjeta must come before the merged
  // Efectivo.
  const std::vector<std::pair<QString, double>> methods = {{"Tarjeta", 150.0}, {"Efectivo", 450.0}};
  EXPECT_EQ(stats.paymentMethodTotals, methods);
  EXPECT_DOUBLE_EQ(stats.overage, 100.0);
  EXPECT_DOUBLE_EQ(stats.shortage, 100.0);
  EXPECT_EQ(stats.withdrawalsCount, 1);
  EXPECT_DOUBLE_EQ(stats.withdrawalsTotal, 40.0);
}

TEST_F(ReportQueriesTest, CustomReportLinesFollowTheHeldOptions) {
  auto& options = ref().read(customReportFiltersProvider);
  options.setFromDate(QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
  options.setToDate(QDateTime(QDate(2026, 3, 10), QTime(0, 0)));  // the whole day, to 23:59:59
  // Withdrawals have no line of their own here, although the stats behind the same day count one.
  EXPECT_EQ(testing_support::runTask(customReportData(ref())), (CustomReportLines{{"Total Facturas (2)", 600},
                                                                                  {"Ventas Totales", 600},
                                                                                  {"Tarjeta", 150},
                                                                                  {"Efectivo", 450},
                                                                                  {"Sobrante de Caja", 100},
                                                                                  {"Faltante de Caja", 100}}));
  options.setFromDate(QDateTime(QDate(2026, 3, 11), QTime(0, 0)));  // "Desde" after "Hasta"
  // A reversed period matches nothing: the payment and cash lines disappear, while the two summary
  // lines stay with zeros.
  EXPECT_EQ(testing_support::runTask(customReportData(ref())),
            (CustomReportLines{{"Total Facturas (0)", 0}, {"Ventas Totales", 0}}));
}

TEST_F(ReportQueriesTest, AQuietDayHasNoSalesButKeepsItsClosingsAndWithdrawals) {
  // Both bounds are the same second, 00:00:00, so the period is one second long. Invoice 4, the
  // 999 overage and the withdrawal of 25 are stamped exactly there and are found.
  const QDateTime f(QDate(2026, 3, 11), QTime(0, 0)), t(QDate(2026, 3, 11), QTime(0, 0));
  const ReportStatsModel stats = run([f, t](AppDatabase& d) { return ReportsRepository(d).getCustomReportData(f, t); });
  EXPECT_EQ(stats.invoiceCount, 1);  // the sale at 00:00:00 of the next day belongs to it
  const QDateTime f2(QDate(2026, 3, 12), QTime(0, 0)), t2(QDate(2026, 3, 12), QTime(23, 59, 59));
  const ReportStatsModel empty =
      run([f2, t2](AppDatabase& d) { return ReportsRepository(d).getCustomReportData(f2, t2); });
  // Without any rows the sums must come back as the model's defaults, not as missing values.
  EXPECT_EQ(empty, ReportStatsModel{});
  EXPECT_DOUBLE_EQ(stats.overage, 999.0);
  EXPECT_DOUBLE_EQ(stats.withdrawalsTotal, 25.0);
}

TEST_F(ReportQueriesTest, SalesDetailListsTheChosenProductsNewestFirst) {
  const QDateTime f = from, t = to;
  // An empty list of ids means no products, not all of them.
  const auto none = run([f, t](AppDatabase& d) { return ReportsRepository(d).getProductSalesDetail({}, f, t); });
  EXPECT_TRUE(none.empty());
  const auto lines = run([f, t](AppDatabase& d) { return ReportsRepository(d).getProductSalesDetail({1, 2}, f, t); });
  ASSERT_EQ(lines.size(), 2u);  // the voided ten and the next day's five are left out
  // Queque was sold at 23:59:59 and Pan at 00:00:00, so the later sale leads.
  EXPECT_EQ(lines[0].productName, "Queque");
  EXPECT_EQ(lines[0].invoiceId, 2);
  EXPECT_EQ(lines[0].date, t);
  EXPECT_EQ(lines[1].productName, "Pan");
  EXPECT_EQ(lines[1].quantity, 2);
  EXPECT_DOUBLE_EQ(lines[1].price, 150.0);
  EXPECT_DOUBLE_EQ(lines[1].total, 300.0);
}

TEST_F(ReportQueriesTest, ProfitUsesTodaysCostAndItsMargins) {
  const QDateTime f = from, t = to;
  const auto lines = run([f, t](AppDatabase& d) { return ReportsRepository(d).getProfitReport(f, t); });
  struct Case {
    const char* name;
    double revenue, cost;
    int margin;
  };
  // Cost is the product's cost times the units sold: Pan 100 x 2 = 200, leaving (300 - 200) / 300,
  // about 33 %. Queque's NULL cost counts as 0, and Agua's zero revenue must give a margin of 0
  // rather than a division by zero.
  const Case cases[] = {{"Pan", 300, 200, 33}, {"Queque", 200, 0, 100}, {"Leche", 100, 150, -50}, {"Agua", 0, 10, 0}};
  ASSERT_EQ(lines.size(), std::size(cases));  // by revenue, descending
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(lines[i].productName, cases[i].name);
    EXPECT_DOUBLE_EQ(lines[i].revenue, cases[i].revenue);
    EXPECT_DOUBLE_EQ(lines[i].cost, cases[i].cost);
    // Truncation drops the decimals, so 33.33 is compared as 33.
    EXPECT_EQ(int(std::trunc(lines[i].marginPercent())), cases[i].margin);
  }
}

TEST_F(ReportQueriesTest, TopSellersStopAtTen) {
  // April keeps these sales apart from the March invoices of the fixture.
  const qint64 day = secs(2026, 4, 1, 9);
  QStringList sql;
  // Product 100 + p is named P(p + 1) and sells p + 1 units at 1, so P1 sells 1 and P11 sells 11.
  // Eleven products are one more than the list holds, and P1 must drop out.
  for (int p = 0; p < 11; ++p) {
    sql << QStringLiteral("INSERT INTO products (id, name, price, stock) VALUES (%1, 'P%2', 1, 0)")
               .arg(100 + p)
               .arg(p + 1);
    // No status is given, so these invoices rely on the column's default being counted as active.
    sql << QStringLiteral("INSERT INTO invoices (id, customer_id, fiscal_close_id, user_id, date, subtotal, total)"
                          " VALUES (%1, 1, 1, 1, %2, 1, 1)")
               .arg(100 + p)
               .arg(day);
    sql << QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id, quantity, price, total)"
                          " VALUES (%1, %1, %2, 1, %2)")
               .arg(100 + p)
               .arg(p + 1);
  }
  stage(sql);
  const QDateTime f(QDate(2026, 4, 1), QTime(0, 0)), t(QDate(2026, 4, 1), QTime(23, 59, 59));
  const auto top = run([f, t](AppDatabase& d) { return ReportsRepository(d).getTopSellingProducts(f, t); });
  ASSERT_EQ(top.size(), 10u);
  EXPECT_EQ(top.front(), (TopSellingProductModel{"P11", 11, 11.0}));
  EXPECT_EQ(top.back().productName, "P2");  // the one who sold least is out
  // A one-second period on the following day has no sales and must give an empty list.
  const QDateTime q(QDate(2026, 4, 2), QTime(0, 0));
  EXPECT_TRUE(run([q](AppDatabase& d) { return ReportsRepository(d).getTopSellingProducts(q, q); }).empty());
}

TEST_F(ReportQueriesTest, StockThresholdIncludesItsOwnValue) {
  // The arguments ask for low stock only, with a threshold of 5. Pan has exactly 5 and still
  // counts as low.
  const auto low = run([](AppDatabase& d) { return ReportsRepository(d).getCurrentStockReport(true, 5); });
  QStringList lowNames;
  for (const auto& l : low) lowNames << l.productName;
  EXPECT_EQ(lowNames, QStringList({"Agua", "Pan"}));  // Queque's 6 is over
  const auto all = run([](AppDatabase& d) { return ReportsRepository(d).getCurrentStockReport(false, 5); });
  ASSERT_EQ(all.size(), 4u);
  // By name the list is Agua, Leche, Pan, Queque. The low-stock flag is set even when the list
  // isn't limited to low stock.
  EXPECT_EQ(all[2].productName, "Pan");
  EXPECT_TRUE(all[2].isLowStock);
  EXPECT_FALSE(all[3].isLowStock);
  // A product without a category stays in the unfiltered list with no category name.
  EXPECT_EQ(all[3].categoryName, std::nullopt);
  const auto bakery = run([](AppDatabase& d) { return ReportsRepository(d).getCurrentStockReport(false, 5, 1); });
  EXPECT_EQ(bakery.size(), 2u);  // the products without category are left out
}

// Ties: equal sums list the higher product id first, and movements of the same
// second (a sale's lines) in the order they were written, whatever index the
// database walks.
TEST_F(ReportQueriesTest, TiesKeepTheirOrder) {
  const qint64 day = secs(2026, 5, 4, 9), later = secs(2026, 5, 4, 10);
  QStringList sql;
  // Products 201..204 sell 2 each for 200; 205 sells 3 for 300.
  const int sold[][2] = {{203, 2}, {201, 2}, {205, 3}, {204, 2}, {202, 2}};
  int invoice = 200;
  // Products are written as 203, 201, 205, 204, 202, so neither the order of writing nor its
  // reverse can pass for the expected one.
  for (const auto& [product, quantity] : sold) {
    // Raised before use, so the invoices run from 201 to 205 and their ids don't follow those of
    // the products: invoice 201 sells product 203.
    ++invoice;
    sql << QStringLiteral("INSERT INTO products (id, name, price, cost, stock) VALUES (%1, 'Q%1', 100, 50, 0)")
               .arg(product);
    sql << QStringLiteral("INSERT INTO invoices (id, customer_id, fiscal_close_id, user_id, date, subtotal, total)"
                          " VALUES (%1, 1, 1, 1, %2, 1, 1)")
               .arg(invoice)
               .arg(day);
    sql << QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id, quantity, price, total)"
                          " VALUES (%1, %2, %3, 100, %4)")
               .arg(invoice)
               .arg(product)
               .arg(quantity)
               .arg(quantity * 100);
  }
  // One sale's lines at the same second, written 202, 204, 201; then one later.
  for (int product : {202, 204, 201, 203})
    sql << QStringLiteral(
               "INSERT INTO stock_movements (product_id, type, quantity, previous_stock, new_stock, created_at)"
               " VALUES (%1, 'sale', 1, 5, 4, %2)")
               .arg(product)
               .arg(product == 203 ? later : day);
  stage(sql);
  const QDateTime f(QDate(2026, 5, 4), QTime(0, 0)), t(QDate(2026, 5, 4), QTime(23, 59, 59));

  QStringList top, profit, kardex;
  for (const auto& l : run([f, t](AppDatabase& d) { return ReportsRepository(d).getTopSellingProducts(f, t); }))
    top << l.productName;
  for (const auto& l : run([f, t](AppDatabase& d) { return ReportsRepository(d).getProfitReport(f, t); }))
    profit << l.productName;
  StockMovementFilter range;
  range.from = f;
  range.to = t;
  for (const auto& m : run([range](AppDatabase& d) { return d.member<StockMovementsDao>().getMovements(range); }))
    kardex << m.productName.value_or(QString());
  // With no bounds set this reads the whole table, and the four rows above are expected alone.
  // Stock movements added to the shared fixture would break this case.
  StockMovementFilter everything;
  QStringList kardexAll;
  for (const auto& m :
       run([everything](AppDatabase& d) { return d.member<StockMovementsDao>().getMovements(everything); }))
    kardexAll << m.productName.value_or(QString());

  // Q205 leads with 300 and the four sums of 200 follow by descending id. In the kardex Q203 leads
  // because it is an hour later, and the rest keep the order they were written in.
  const struct {
    const char* what;
    QStringList actual, expected;
  } cases[] = {
      {"top sellers", top, {"Q205", "Q204", "Q203", "Q202", "Q201"}},
      {"profit", profit, {"Q205", "Q204", "Q203", "Q202", "Q201"}},
      {"kardex of a period", kardex, {"Q203", "Q202", "Q204", "Q201"}},
      {"kardex of all time", kardexAll, {"Q203", "Q202", "Q204", "Q201"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// A year of movements to print is read whole in one pass; it must hold the
// same rows, in the same order, as the pages the screen reads: same-second
// runs across a page's end, a product gone, a user gone, an unknown type.
TEST_F(ReportQueriesTest, TheWholeKardexIsItsPagesPutTogether) {
  const qint64 t0 = secs(2026, 6, 1, 8);
  // Users are cleared so that only id 1 exists, which leaves the movement by user 9 without a
  // name. Product 50 exists just long enough to get its movement.
  QStringList sql = {"DELETE FROM stock_movements", "DELETE FROM users",
                     "INSERT INTO products (id, name, price, stock) VALUES (50, 'Gone soon', 1, 0)",
                     "INSERT INTO users (id, username, password_hash) VALUES (1, 'ana', 'x')"};
  // product, type, user (0: none, 9: gone), second offset
  const struct {
    int product;
    const char* type;
    int user, at;
  } moves[] = {{1, "sale", 1, 0},      {2, "sale", 1, 0},          {3, "sale", 9, 0},
               {50, "purchase", 0, 0}, {1, "sale_reversal", 1, 5}, {4, "adjustment_out", 0, 5},
               {2, "SALE", 0, 5},      {3, "purchase", 1, 9},      {1, "adjustment_in", 0, 9},
               {2, "sale", 1, 9}};
  // User 0 is written as NULL, and only the movements at offset 5 carry a note, so both filled and
  // empty columns are read back.
  for (const auto& m : moves)
    sql << QStringLiteral("INSERT INTO stock_movements (product_id, type, quantity, previous_stock, new_stock, user_id,"
                          " note, created_at) VALUES (%1, '%2', 2, 5, 3, %3, %4, %5)")
               .arg(m.product)
               .arg(QLatin1String(m.type))
               .arg(m.user ? QString::number(m.user) : QStringLiteral("NULL"))
               .arg(m.at == 5 ? QStringLiteral("'nota'") : QStringLiteral("NULL"))
               .arg(t0 + m.at);
  // Deleted after its movement has been written, which leaves a movement whose product no longer
  // exists.
  sql << "DELETE FROM products WHERE id = 50";
  stage(sql);

  StockMovementFilter all, period, oneType, someProducts;
  // Starting one second late drops the movements at offset 0, while those at offset 9 sit on the
  // upper bound and stay: six rows in all.
  period.from = QDateTime::fromSecsSinceEpoch(t0 + 1);
  period.to = QDateTime::fromSecsSinceEpoch(t0 + 9);
  oneType.type = StockMovementType::sale;
  // Product 50 is asked for by id although it is gone, so the filter must not bring its movement
  // back.
  someProducts.productIds = {2, 3, 50};
  for (const auto& [what, filter] : {std::pair{"all", all}, std::pair{"period", period}, std::pair{"type", oneType},
                                     std::pair{"products", someProducts}}) {
    SCOPED_TRACE(what);
    const auto whole = run([filter](AppDatabase& d) { return d.member<StockMovementsDao>().getMovements(filter); });
    std::vector<StockMovementModel> pages;
    // Pages of two split the runs of three movements that share a second, so an unstable order
    // would repeat or lose a row between pages.
    for (qint64 offset = 0;; offset += 2) {
      const auto page = run(
          [filter, offset](AppDatabase& d) { return d.member<StockMovementsDao>().getMovements(filter, offset, 2); });
      pages.insert(pages.end(), page.begin(), page.end());
      // A short page ends the reading. The nine rows of the full list end with a page of one; the
      // six of the period need a fourth, empty page.
      if (page.size() < 2) break;
    }
    EXPECT_EQ(whole.models(), pages);
    // Two empty lists would also be equal, so each filter must find something.
    EXPECT_FALSE(whole.empty());
  }
  const auto whole = run([all](AppDatabase& d) { return d.member<StockMovementsDao>().getMovements(all); });
  ASSERT_EQ(whole.size(), 9u);               // the gone product's movement is left out
  // Rows 0 to 2 belong to offset 9, rows 3 to 5 to offset 5 and rows 6 to 8 to offset 0. Row 5 is
  // therefore the "SALE" movement and row 8 the one by user 9.
  EXPECT_EQ(whole[0].productName, "Leche");  // newest second first, its movements as written
  EXPECT_EQ(whole[0].type, StockMovementType::purchase);
  EXPECT_EQ(whole[0].userName, "ana");
  EXPECT_EQ(whole[1].productName, "Pan");
  EXPECT_EQ(whole[1].type, StockMovementType::adjustmentIn);
  EXPECT_EQ(whole[5].type, StockMovementType::adjustmentIn);  // "SALE" is no stored word
  EXPECT_EQ(whole[5].note, "nota");
  EXPECT_EQ(whole[8].userId, 9);
  EXPECT_EQ(whole[8].userName, std::nullopt);  // that user is gone
}

// The printed rows of the whole list place each movement by its second and
// offset: they must read as Qt reads the same second in local time, on the
// days a clock changes, before 1970, before the year 1000, and with counts
// past those the rows share ("+-2" is how a negative inbound quantity reads).
TEST_F(ReportQueriesTest, KardexPrintedRowsReadTheLocalMinuteOfEachMovement) {
  // The zone belongs to the whole process, so it is kept here and put back after the loop for the
  // tests that follow.
  const QByteArray savedZone = qgetenv("TZ");
  for (const char* zone : {"America/Costa_Rica", "America/New_York"}) {
    SCOPED_TRACE(zone);
    qputenv("TZ", zone);
    // Makes the C library read TZ again; without it the previous zone could stay in use.
    tzset();
    // Built inside the loop because these local times must be resolved in the zone just set. In
    // New York the clock jumps from 01:59:59 to 03:00 on 8 March, so the first two moves are one
    // second apart.
    const struct {
      QDateTime local;
      const char* type;
      qint64 quantity, stock;
    } moves[] = {
        {QDateTime(QDate(2026, 3, 8), QTime(1, 59, 59)), "sale", 1, 70000},
        {QDateTime(QDate(2026, 3, 8), QTime(3, 0)), "purchase", -2, -5},
        {QDateTime(QDate(2026, 3, 8), QTime(3, 0, 59)), "sale", 65536, 0},
        {QDateTime(QDate(2026, 11, 1), QTime(1, 30)), "adjustment_in", 3, 65535},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), "sale_reversal", 1, 9},
        {QDateTime(QDate(1969, 12, 31), QTime(23, 59, 30)), "adjustment_out", 4, 1},
        {QDateTime(QDate(999, 5, 1), QTime(8, 15)), "sale", 1, 2},
    };
    QStringList sql = {"DELETE FROM stock_movements"};
    std::vector<qint64> stored;
    for (const auto& m : moves) stored.push_back(m.local.toSecsSinceEpoch());
    stored.push_back(stored[3] + 3600);  // the repeated hour of the fall-back night, in its second pass
    for (size_t i = 0; i < stored.size(); ++i) {
      // The extra second at index 7 has no move of its own and borrows that of index 3, which is
      // why "+3 65535" is expected twice.
      const auto& m = moves[i < std::size(moves) ? i : 3];
      sql << QStringLiteral("INSERT INTO stock_movements (product_id, type, quantity, previous_stock, new_stock,"
                            " created_at) VALUES (1, '%1', %2, 0, %3, %4)")
                 .arg(QLatin1String(m.type))
                 .arg(m.quantity)
                 .arg(m.stock)
                 .arg(stored[i]);
    }
    stage(sql);
    const ReportTable table = run(
        [](AppDatabase& d) { return kardexReportTable(d.member<StockMovementsDao>().getMovements({}), QDateTime()); });
    // The table lists the newest movement first. No two seconds are equal here, so sorting them
    // gives exactly the order of its rows.
    std::sort(stored.begin(), stored.end(), std::greater<>());
    ASSERT_EQ(table.rows.size(), stored.size());
    for (size_t i = 0; i < stored.size(); ++i)
      EXPECT_EQ(table.rows[i][0],
                QDateTime::fromSecsSinceEpoch(stored[i], Qt::LocalTime).toString(QStringLiteral("dd/MM/yyyy HH:mm")))
          << "row " << i;
    QStringList counts;
    for (const QStringList& row : table.rows) counts << row[3] + QLatin1Char(' ') + row[4];
    // Sales and outbound adjustments get a minus; purchases, reversals and inbound adjustments get
    // a plus. The list runs from December 2026 back to the year 999.
    EXPECT_EQ(counts, QStringList({"+1 9", "+3 65535", "+3 65535", "-65536 0", "+-2 -5", "-1 70000", "-4 1", "-1 2"}));
  }
  qputenv("TZ", savedZone);
  tzset();
}

// The stock report read a page at a time holds the whole list's lines in the
// same order (equal names by id), and its totals are the whole list's sums.
TEST_F(ReportQueriesTest, StockPagesAndTotalsMatchTheWholeReport) {
  // The new Pans are written as 12, 10, 11, so ordering by id differs from the order of writing.
  // They also bring a NULL cost and a negative stock, and Zanahoria's category 2 has no row.
  stage({"INSERT INTO products (id, name, category_id, price, cost, stock) VALUES"
         " (12, 'Pan', 1, 1, 0.1, 3), (10, 'Pan', NULL, 1, 0.2, 7), (11, 'Pan', 1, 1, NULL, -2),"
         " (13, 'Arroz', 1, 1, 1234.5, 1), (14, 'Zanahoria', 2, 1, 0.3, 5)"});
  // A threshold of -1 within category 1 leaves just the Pan with -2 in stock, and category 99 has
  // no products at all.
  for (const StockReportFilter& f :
       {StockReportFilter{false, 5, std::nullopt}, StockReportFilter{true, 5, std::nullopt},
        StockReportFilter{false, 5, 1}, StockReportFilter{true, -1, 1}, StockReportFilter{true, 5, 99}}) {
    SCOPED_TRACE(QStringLiteral("low %1 threshold %2 category %3")
                     .arg(f.lowStockOnly)
                     .arg(f.threshold)
                     .arg(f.categoryId.value_or(0))
                     .toStdString());
    const auto whole = run([f](AppDatabase& d) {
      return ReportsRepository(d).getCurrentStockReport(f.lowStockOnly, f.threshold, f.categoryId);
    });
    std::vector<InventoryStockItemModel> pages;
    std::optional<StockReportCursor> after;
    // The body runs at least once, so the empty report of category 99 is also read as a page. With
    // no cursor the reading starts at the top, and a page without a next one ends it.
    do {
      const StockReportPage page =
          run([f, after](AppDatabase& d) { return ReportsRepository(d).getCurrentStockPage(f, after, 2); });
      // In the full list, pages of two end between the Pans of ids 1 and 10 and again between 11
      // and 12. The cursor must therefore tell equal names apart, or lines would be skipped or
      // repeated.
      EXPECT_LE(page.items.size(), 2u);
      pages.insert(pages.end(), page.items.begin(), page.items.end());
      after = page.next;
    } while (after);
    EXPECT_EQ(pages, whole);
    StockReportTotals expected;
    for (const auto& i : whole) {
      ++expected.products;
      expected.lowStock += i.isLowStock ? 1 : 0;
      // A missing cost adds nothing, and a negative stock lowers the value. For category 1 the sum
      // is 1234.5 + 3000 + 500 + 0 + 0.3 = 4734.8.
      expected.value += i.cost.value_or(0.0) * double(i.stock);
    }
    EXPECT_EQ(run([f](AppDatabase& d) { return ReportsRepository(d).getCurrentStockTotals(f); }), expected);
    EXPECT_EQ(run([f](AppDatabase& d) { return ReportsRepository(d).countStockLines(f); }), expected.products);
  }
  const auto pans = run([](AppDatabase& d) { return ReportsRepository(d).getCurrentStockReport(false, 5); });
  QStringList order;
  // The stock is joined to the name because four products are called Pan and only that number
  // tells them apart here.
  for (const auto& i : pans) order << i.productName + QString::number(i.stock);
  // By name; the Pan of ids 10, 11 and 12 after the fixture's Pan, id 1.
  EXPECT_EQ(order,
            QStringList({"Agua0", "Arroz1", "Leche20", "Pan5", "Pan7", "Pan-2", "Pan3", "Queque6", "Zanahoria5"}));
}

// Lines of a product deleted since are counted nowhere, as the join left them out.
TEST_F(ReportQueriesTest, SalesOfAProductGoneCountNowhere) {
  // The product goes last, once its sale is stored. With 90 units and 900 in revenue it would head
  // both lists if its line were still counted.
  stage({"INSERT INTO products (id, name, price, stock) VALUES (60, 'Temporal', 1, 0)",
         QStringLiteral("INSERT INTO invoices (id, customer_id, fiscal_close_id, user_id, date, subtotal, total)"
                        " VALUES (60, 1, 1, 1, %1, 900, 900)")
             .arg(secs(2026, 3, 10, 9)),
         "INSERT INTO invoice_items (invoice_id, product_id, quantity, price, total) VALUES (60, 60, 90, 10, 900)",
         "DELETE FROM products WHERE id = 60"});
  const QDateTime f = from, t = to;
  QStringList top, profit;
  for (const auto& l : run([f, t](AppDatabase& d) { return ReportsRepository(d).getTopSellingProducts(f, t); }))
    top << l.productName;
  for (const auto& l : run([f, t](AppDatabase& d) { return ReportsRepository(d).getProfitReport(f, t); }))
    profit << l.productName;
  EXPECT_EQ(top, QStringList({"Pan", "Agua", "Leche", "Queque"}));  // one each: the higher id first
  // The same four products order differently here, by revenue: 300, 200, 100 and 0.
  EXPECT_EQ(profit, QStringList({"Pan", "Queque", "Leche", "Agua"}));
}

}  // namespace
