/*
 * Runs the report queries and copies their rows into the report models. Columns are read by
 * position, so the order of a SELECT list and the r.at() indexes below it must change together.
 * Sales figures count only invoices whose status is 'active', and periods include both ends. The
 * ranking and the profit report share one query text, while the stock report has no period and
 * shows the stock as it is now.
 */
#include "infrastructure/database/daos/reports_dao.h"

#include "infrastructure/database/database_records.h"

#include <algorithm>
#include <cmath>

namespace {

// The ranking and the profit report: the period's active lines summed per
// product first (read from the covering indexes alone), the names joined to
// the sums after. Equal sums keep the order the plain join-then-group query
// gave them: the higher product id first.
QString soldPerProduct(const char* extraColumns, const char* orderBy) {
  // Both arguments are pasted into the SQL as text, not bound, so pass only fixed fragments.
  // Columns 0 to 3 are always id, name, quantity and total; extra columns start at 4 and need
  // their own leading comma.
  return QStringLiteral("SELECT \"s\".\"product_id\", \"p\".\"name\", \"s\".\"quantity\", \"s\".\"total\"") +
         QLatin1String(extraColumns) +
         QStringLiteral(" FROM (SELECT \"ii\".\"product_id\" AS \"product_id\", SUM(\"ii\".\"quantity\") AS \"quantity\","
                        " SUM(\"ii\".\"total\") AS \"total\" FROM \"invoices\" AS \"i\""
                        " INNER JOIN \"invoice_items\" AS \"ii\" ON \"ii\".\"invoice_id\" = \"i\".\"id\""
                        " WHERE \"i\".\"date\" BETWEEN ? AND ? AND \"i\".\"status\" = 'active'"
                        " GROUP BY \"ii\".\"product_id\") AS \"s\""
                        " INNER JOIN \"products\" AS \"p\" ON \"p\".\"id\" = \"s\".\"product_id\" ORDER BY ") +
         QLatin1String(orderBy);
}

// The order matches the two marks of BETWEEN; with from later than to, no row matches.
SqlArgs period(const QDateTime& from, const QDateTime& to) { return {SqlValue(from), SqlValue(to)}; }

}  // namespace

// Gives one entry per invoice line, not per product, newest invoice first.
std::vector<ProductSaleDetailModel> ReportsDao::getProductSalesDetail(std::vector<qint64> productIds,
                                                                      const QDateTime& from, const QDateTime& to) {
  std::vector<ProductSaleDetailModel> out;
  if (productIds.empty()) return out;
  QStringList marks;
  SqlArgs args;
  // Adds a mark and its argument together. Three ids give IN (?,?,?) and, with the period, five
  // arguments; a repeated id does not repeat its lines.
  for (qint64 id : productIds) {
    marks << QStringLiteral("?");
    args.push_back(SqlValue(id));
  }
  // The period goes after the ids because its marks come later in the SQL.
  args.push_back(SqlValue(from));
  args.push_back(SqlValue(to));
  const QString sql = QStringLiteral(
                          "SELECT \"i\".\"date\", \"i\".\"id\", \"p\".\"name\", \"ii\".\"quantity\", \"ii\".\"price\","
                          " \"ii\".\"total\" FROM \"invoice_items\" AS \"ii\""
                          " INNER JOIN \"invoices\" AS \"i\" ON \"i\".\"id\" = \"ii\".\"invoice_id\""
                          " INNER JOIN \"products\" AS \"p\" ON \"p\".\"id\" = \"ii\".\"product_id\""
                          " WHERE \"ii\".\"product_id\" IN (") +
                      marks.join(QLatin1Char(',')) +
                      QStringLiteral(") AND \"i\".\"date\" BETWEEN ? AND ? AND \"i\".\"status\" = 'active'"
                                     " ORDER BY \"i\".\"date\" DESC");
  for (const QueryRow& r : db_.customSelect(sql, args)) {
    ProductSaleDetailModel line;
    line.date = r.at(0).toDateTime();
    line.invoiceId = r.at(1).toInteger();
    line.productName = r.at(2).toText();
    line.quantity = r.at(3).toInteger();
    line.price = r.at(4).toReal();
    line.total = r.at(5).toReal();
    out.push_back(std::move(line));
  }
  return out;
}

std::vector<TopSellingProductModel> ReportsDao::getTopSellingProducts(const QDateTime& from, const QDateTime& to) {
  // Built once, since only the bound period differs between calls. The id as second key also
  // settles which of several products with equal quantities makes the ten.
  static const QString sql =
      soldPerProduct("", "\"s\".\"quantity\" DESC, \"s\".\"product_id\" DESC LIMIT 10");
  std::vector<TopSellingProductModel> out;
  for (const QueryRow& r : db_.customSelect(sql, period(from, to))) {
    TopSellingProductModel line;
    line.productName = r.at(1).toText();
    // SUM gives NULL when all the summed values are NULL; that counts as 0.
    line.quantitySold = r.at(2).isNull() ? 0 : r.at(2).toInteger();
    line.totalSold = r.at(3).isNull() ? 0.0 : r.at(3).toReal();
    out.push_back(std::move(line));
  }
  return out;
}

std::vector<ProfitReportItemModel> ReportsDao::getProfitReport(const QDateTime& from, const QDateTime& to) {
  // The added cost lands at index 4. There is no LIMIT, so every product with active sales in the
  // period is listed, highest revenue first.
  static const QString sql =
      soldPerProduct(", \"p\".\"cost\"", "\"s\".\"total\" DESC, \"s\".\"product_id\" DESC");
  std::vector<ProfitReportItemModel> out;
  for (const QueryRow& r : db_.customSelect(sql, period(from, to))) {
    ProfitReportItemModel line;
    line.productName = r.at(1).toText();
    line.quantitySold = r.at(2).isNull() ? 0 : r.at(2).toInteger();
    line.revenue = r.at(3).isNull() ? 0.0 : r.at(3).toReal();
    // The cost comes from the product as it is now, not from the invoice line, so editing it also
    // changes the report of past periods. A cost of 2.5 with 4 sold gives 10.0; a missing cost
    // counts as 0.
    const double unitCost = r.at(4).isNull() ? 0.0 : r.at(4).toReal();
    line.cost = unitCost * double(line.quantitySold);
    out.push_back(std::move(line));
  }
  return out;
}

std::vector<InventoryStockItemModel> ReportsDao::getCurrentStockReport(bool lowStockOnly, qint64 threshold,
                                                                       std::optional<qint64> categoryId) {
  // The outer join keeps products without a category, which an inner join would drop.
  QString sql = QStringLiteral(
      "SELECT \"p\".\"name\", \"c\".\"name\", \"p\".\"stock\", \"p\".\"cost\" FROM \"products\" AS \"p\""
      " LEFT OUTER JOIN \"categories\" AS \"c\" ON \"c\".\"id\" = \"p\".\"category_id\"");
  SqlArgs args;
  QStringList where;
  // Each filter adds its condition and its argument in the same branch, which keeps marks and
  // values in step: category 3 with threshold 5 gives two conditions joined by AND and the
  // arguments 3, 5.
  if (categoryId) {
    where << QStringLiteral("\"p\".\"category_id\" = ?");
    args.push_back(SqlValue(*categoryId));
  }
  if (lowStockOnly) {
    where << QStringLiteral("\"p\".\"stock\" <= ?");
    args.push_back(SqlValue(threshold));
  }
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
  sql += QStringLiteral(" ORDER BY \"p\".\"name\" ASC");
  std::vector<InventoryStockItemModel> out;
  for (const QueryRow& r : db_.customSelect(sql, args)) {
    InventoryStockItemModel line;
    line.productName = r.at(0).toText();
    // A null category or cost leaves the model's field untouched, so it is not reported as an
    // empty text or 0.
    if (!r.at(1).isNull()) line.categoryName = r.at(1).toText();
    line.stock = r.at(2).toInteger();
    if (!r.at(3).isNull()) line.cost = r.at(3).toReal();
    // Set even when the list is not filtered, with the same inclusive comparison as the SQL: at
    // threshold 5, a stock of 5 is low and 6 is not.
    line.isLowStock = line.stock <= threshold;
    out.push_back(std::move(line));
  }
  return out;
}

// Fills one result from four queries over the same period, adding the rows up here instead of in
// SQL.
ReportStatsModel ReportsDao::getCustomReportStats(const QDateTime& from, const QDateTime& to) {
  ReportStatsModel stats;
  // Shared by all four queries, so each must keep exactly two marks, from and then to.
  const SqlArgs args = period(from, to);
  for (const QueryRow& r : db_.customSelect(
           QStringLiteral("SELECT \"total\" FROM \"invoices\" WHERE \"date\" BETWEEN ? AND ? AND \"status\" = 'active'"),
           args)) {
    stats.totalSales += r.at(0).toReal();
    ++stats.invoiceCount;
  }
  // The period applies to the invoice's date, not the payment's. Sorting by payment id fixes the
  // order in which the methods first appear.
  for (const QueryRow& r : db_.customSelect(
           QStringLiteral("SELECT \"pm\".\"name\", \"pay\".\"amount\" FROM \"payments\" AS \"pay\""
                          " INNER JOIN \"invoices\" AS \"i\" ON \"i\".\"id\" = \"pay\".\"invoice_id\""
                          " INNER JOIN \"payment_methods\" AS \"pm\" ON \"pm\".\"id\" = \"pay\".\"method_id\""
                          " WHERE \"i\".\"date\" BETWEEN ? AND ? AND \"i\".\"status\" = 'active'"
                          " ORDER BY \"pay\".\"id\""),
           args)) {
    const QString name = r.at(0).toText();
    const double amount = r.at(1).toReal();
    // Totals are keyed by name and stay in order of first appearance; methods with the same name
    // are merged. Efectivo 10, Tarjeta 5, Efectivo 2 gives Efectivo 12, then Tarjeta 5.
    auto it = std::find_if(stats.paymentMethodTotals.begin(), stats.paymentMethodTotals.end(),
                           [&](const auto& e) { return e.first == name; });
    if (it == stats.paymentMethodTotals.end())
      stats.paymentMethodTotals.emplace_back(name, amount);
    else
      it->second += amount;
  }
  for (const QueryRow& r : db_.customSelect(
           QStringLiteral("SELECT \"difference\" FROM \"fiscal_closure_details\" WHERE \"created_at\" BETWEEN ? AND ?"),
           args)) {
    // Surpluses and shortfalls are kept apart so they do not cancel out: differences of 3 and -5
    // give an overage of 3 and a shortage of 5. A 0 adds to neither.
    const double d = r.at(0).toReal();
    if (d > 0)
      stats.overage += d;
    else if (d < 0)
      stats.shortage += -d;
  }
  for (const QueryRow& r : db_.customSelect(
           QStringLiteral("SELECT \"amount\" FROM \"cash_movements\" WHERE \"created_at\" BETWEEN ? AND ?"
                          " AND \"type\" = 'withdraw'"),
           args)) {
    // The absolute value makes a withdrawal count as a positive amount whichever sign it was
    // stored with.
    stats.withdrawalsTotal += std::abs(r.at(0).toReal());
    ++stats.withdrawalsCount;
  }
  return stats;
}
