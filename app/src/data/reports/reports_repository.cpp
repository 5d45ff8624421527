#include "data/reports/reports_repository.h"

#include "store/engine/database_records.h"
#include "data/common/row_cursor.h"
#include "store/engine/db_errors.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// One product's sold lines of a period, summed.
struct SoldProduct {
  qint64 productId = 0;
  qint64 quantity = 0;
  double total = 0;
  QString name;
  std::optional<double> cost;
};

// Where each product's sums are: the catalogue's ids are mostly small and
// dense, so a plain table by id serves them (a year of lines looks one up per
// line); other ids go to a hash.
class SlotsById {
public:
  static constexpr qint64 kDense = qint64(1) << 21;
  qsizetype find(qint64 id) const {
    if (id >= 0 && id < kDense) return id < qint64(dense_.size()) ? dense_[size_t(id)] : -1;
    return sparse_.value(id, -1);
  }
  void insert(qint64 id, qsizetype slot) {
    if (id >= 0 && id < kDense) {
      if (id >= qint64(dense_.size())) dense_.resize(size_t(std::max(id + 1, qint64(dense_.size()) * 2)), -1);
      dense_[size_t(id)] = qint32(slot);
    } else {
      sparse_.insert(id, slot);
    }
  }

private:
  std::vector<qint32> dense_;
  QHash<qint64, qsizetype> sparse_;
};

// The ranking and the profit report: the period's active lines (read from the
// covering indexes alone) summed per product here, in one pass, instead of
// sorting a year of lines by product in the database; then the names and
// costs of the products sold, from one read of the catalogue. Lines of a
// product that no longer exists count nowhere, as with a join.
std::vector<SoldProduct> soldPerProduct(AppDatabase& db, const QDateTime& from, const QDateTime& to) {
  std::vector<qint64> ids, quantities;
  std::vector<double> totals;
  SlotsById byId;
  {
    RowCursor lines(db,
                    QStringLiteral("SELECT \"ii\".\"product_id\", \"ii\".\"quantity\", \"ii\".\"total\""
                                   " FROM \"invoices\" AS \"i\""
                                   " INNER JOIN \"invoice_items\" AS \"ii\" ON \"ii\".\"invoice_id\" = \"i\".\"id\""
                                   " WHERE \"i\".\"date\" BETWEEN ? AND ? AND \"i\".\"status\" = 'active'"),
                    {SqlValue(from), SqlValue(to)});
    while (lines.next()) {
      const qint64 product = lines.integer(0);
      qsizetype slot = byId.find(product);
      if (slot < 0) {
        slot = qsizetype(ids.size());
        byId.insert(product, slot);
        ids.push_back(product);
        quantities.push_back(0);
        totals.push_back(0.0);
      }
      // The database's own sum fails the same way on a count past its range.
      if (__builtin_add_overflow(quantities[size_t(slot)], lines.integer(1), &quantities[size_t(slot)]))
        throw DbError(1, QStringLiteral("integer overflow"));
      totals[size_t(slot)] += lines.real(2);
    }
  }
  std::vector<SoldProduct> sold;
  if (ids.empty()) return sold;
  sold.reserve(ids.size());
  {
    RowCursor products(db, QStringLiteral("SELECT \"id\", \"name\", \"cost\" FROM \"products\""));
    while (products.next()) {
      const qint64 id = products.integer(0);
      const qsizetype slot = byId.find(id);
      if (slot < 0) continue;
      SoldProduct s{id, quantities[size_t(slot)], totals[size_t(slot)], products.text(1), std::nullopt};
      if (!products.isNull(2)) s.cost = products.real(2);
      sold.push_back(std::move(s));
    }
  }
  return sold;
}

SqlArgs period(const QDateTime& from, const QDateTime& to) { return {SqlValue(from), SqlValue(to)}; }

}  // namespace

std::vector<ProductSaleDetailModel> ReportsRepository::getProductSalesDetail(std::vector<qint64> productIds,
                                                                             const QDateTime& from,
                                                                             const QDateTime& to) {
  std::vector<ProductSaleDetailModel> out;
  if (productIds.empty()) return out;
  QStringList marks;
  SqlArgs args;
  for (qint64 id : productIds) {
    marks << QStringLiteral("?");
    args.push_back(SqlValue(id));
  }
  args.push_back(SqlValue(from));
  args.push_back(SqlValue(to));
  const QString sql =
      QStringLiteral("SELECT \"i\".\"date\", \"i\".\"id\", \"p\".\"name\", \"ii\".\"quantity\", \"ii\".\"price\","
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

std::vector<TopSellingProductModel> ReportsRepository::getTopSellingProducts(const QDateTime& from,
                                                                             const QDateTime& to) {
  std::vector<SoldProduct> sold = soldPerProduct(db_, from, to);
  // The largest quantities first; equal ones the higher product id first, as
  // the database's grouping gave them.
  const auto first = [](const SoldProduct& a, const SoldProduct& b) {
    return a.quantity != b.quantity ? a.quantity > b.quantity : a.productId > b.productId;
  };
  const size_t shown = std::min<size_t>(sold.size(), 10);
  std::partial_sort(sold.begin(), sold.begin() + qint64(shown), sold.end(), first);
  std::vector<TopSellingProductModel> out;
  out.reserve(shown);
  for (size_t i = 0; i < shown; ++i) {
    TopSellingProductModel line;
    line.productName = sold[i].name;
    line.quantitySold = sold[i].quantity;
    line.totalSold = sold[i].total;
    out.push_back(std::move(line));
  }
  return out;
}

std::vector<ProfitReportItemModel> ReportsRepository::getProfitReport(const QDateTime& from, const QDateTime& to) {
  std::vector<SoldProduct> sold = soldPerProduct(db_, from, to);
  // The largest revenue first; equal ones the higher product id first.
  std::sort(sold.begin(), sold.end(), [](const SoldProduct& a, const SoldProduct& b) {
    return a.total != b.total ? a.total > b.total : a.productId > b.productId;
  });
  std::vector<ProfitReportItemModel> out;
  out.reserve(sold.size());
  for (SoldProduct& s : sold) {
    ProfitReportItemModel line;
    line.productName = std::move(s.name);
    line.quantitySold = s.quantity;
    line.revenue = s.total;
    line.cost = s.cost.value_or(0.0) * double(line.quantitySold);
    out.push_back(std::move(line));
  }
  return out;
}

namespace {

// The stock report's conditions; equal names keep the order of their ids.
QString stockConditions(const StockReportFilter& f, SqlArgs& args) {
  QStringList where;
  if (f.categoryId) {
    where << QStringLiteral("\"p\".\"category_id\" = ?");
    args.push_back(SqlValue(*f.categoryId));
  }
  if (f.lowStockOnly) {
    where << QStringLiteral("\"p\".\"stock\" <= ?");
    args.push_back(SqlValue(f.threshold));
  }
  return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
}

const QLatin1String kStockOrder(" ORDER BY \"p\".\"name\" ASC, \"p\".\"id\" ASC");

// Columns: name, category name, stock, cost, id.
InventoryStockItemModel stockLine(const RowCursor& c, qint64 threshold) {
  InventoryStockItemModel line;
  line.productName = c.text(0);
  if (!c.isNull(1)) line.categoryName = c.text(1);
  line.stock = c.integer(2);
  if (!c.isNull(3)) line.cost = c.real(3);
  line.isLowStock = line.stock <= threshold;
  return line;
}

// A page walks the name index from where the last one stopped; a whole read
// sorts the table instead, which beats walking the index over every line.
QString stockSelect(bool whole) {
  return QStringLiteral("SELECT \"p\".\"name\", \"c\".\"name\", \"p\".\"stock\", \"p\".\"cost\", \"p\".\"id\""
                        " FROM \"products\" AS \"p\"") +
         (whole ? QStringLiteral(" NOT INDEXED") : QString()) +
         QStringLiteral(" LEFT OUTER JOIN \"categories\" AS \"c\" ON \"c\".\"id\" = \"p\".\"category_id\"");
}

}  // namespace

std::vector<InventoryStockItemModel> ReportsRepository::getCurrentStockReport(bool lowStockOnly, qint64 threshold,
                                                                              std::optional<qint64> categoryId) {
  SqlArgs args;
  const QString sql = stockSelect(true) + stockConditions({lowStockOnly, threshold, categoryId}, args) + kStockOrder;
  std::vector<InventoryStockItemModel> out;
  RowCursor c(db_, sql, args);
  while (c.next()) out.push_back(stockLine(c, threshold));
  return out;
}

StockReportPage ReportsRepository::getCurrentStockPage(const StockReportFilter& filter,
                                                       std::optional<StockReportCursor> after, qint64 limit) {
  limit = std::max<qint64>(limit, 1);
  SqlArgs args;
  QString where = stockConditions(filter, args);
  if (after) {
    where += where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
    where += QStringLiteral("(\"p\".\"name\", \"p\".\"id\") > (?, ?)");
    args.push_back(SqlValue(after->name));
    args.push_back(SqlValue(after->id));
  }
  args.push_back(SqlValue(limit + 1));  // one more tells whether a page follows
  StockReportPage page;
  qint64 lastId = 0;
  RowCursor c(db_, stockSelect(false) + where + kStockOrder + QStringLiteral(" LIMIT ?"), args);
  while (c.next()) {
    if (qint64(page.items.size()) == limit) {
      page.next = StockReportCursor{page.items.back().productName, lastId};
      break;
    }
    page.items.push_back(stockLine(c, filter.threshold));
    lastId = c.integer(4);
  }
  return page;
}

qint64 ReportsRepository::countStockLines(const StockReportFilter& filter) {
  SqlArgs args;
  RowCursor c(db_, QStringLiteral("SELECT count(*) FROM \"products\" AS \"p\"") + stockConditions(filter, args), args);
  return c.next() ? c.integer(0) : 0;
}

StockReportTotals ReportsRepository::getCurrentStockTotals(const StockReportFilter& filter) {
  SqlArgs args;
  // Summed in the list's order, so the value is the one a whole read adds up.
  const QString sql = QStringLiteral("SELECT \"p\".\"stock\", \"p\".\"cost\" FROM \"products\" AS \"p\" NOT INDEXED") +
                      stockConditions(filter, args) + kStockOrder;
  StockReportTotals totals;
  RowCursor c(db_, sql, args);
  while (c.next()) {
    const qint64 stock = c.integer(0);
    ++totals.products;
    if (stock <= filter.threshold) ++totals.lowStock;
    totals.value += (c.isNull(1) ? 0.0 : c.real(1)) * double(stock);
  }
  return totals;
}

ReportStatsModel ReportsRepository::getCustomReportData(const QDateTime& from, const QDateTime& to) {
  // A year is a hundred thousand invoices and payments: each row is read once,
  // straight into the sums, in the same order as before.
  ReportStatsModel stats;
  const SqlArgs args = period(from, to);
  {
    RowCursor c(db_,
                QStringLiteral(
                    "SELECT \"total\" FROM \"invoices\" WHERE \"date\" BETWEEN ? AND ? AND \"status\" = 'active'"),
                args);
    while (c.next()) {
      stats.totalSales += c.real(0);
      ++stats.invoiceCount;
    }
  }
  {
    RowCursor c(db_,
                QStringLiteral("SELECT \"pm\".\"id\", \"pm\".\"name\", \"pay\".\"amount\" FROM \"payments\" AS \"pay\""
                               " INNER JOIN \"invoices\" AS \"i\" ON \"i\".\"id\" = \"pay\".\"invoice_id\""
                               " INNER JOIN \"payment_methods\" AS \"pm\" ON \"pm\".\"id\" = \"pay\".\"method_id\""
                               " WHERE \"i\".\"date\" BETWEEN ? AND ? AND \"i\".\"status\" = 'active'"
                               " ORDER BY \"pay\".\"id\""),
                args);
    // Each method's entry, found by its name at its first payment; methods
    // with equal names share one.
    QHash<qint64, qsizetype> entryOf;
    while (c.next()) {
      const qint64 method = c.integer(0);
      auto slot = entryOf.constFind(method);
      if (slot == entryOf.constEnd()) {
        const QString name = c.text(1);
        auto it = std::find_if(stats.paymentMethodTotals.begin(), stats.paymentMethodTotals.end(),
                               [&](const auto& e) { return e.first == name; });
        if (it == stats.paymentMethodTotals.end()) {
          stats.paymentMethodTotals.emplace_back(name, c.real(2));
          entryOf.insert(method, qsizetype(stats.paymentMethodTotals.size()) - 1);
          continue;
        }
        slot = entryOf.insert(method, qsizetype(it - stats.paymentMethodTotals.begin()));
      }
      stats.paymentMethodTotals[size_t(*slot)].second += c.real(2);
    }
  }
  {
    RowCursor c(db_,
                QStringLiteral(
                    "SELECT \"difference\" FROM \"fiscal_closure_details\" WHERE \"created_at\" BETWEEN ? AND ?"),
                args);
    while (c.next()) {
      const double d = c.real(0);
      if (d > 0)
        stats.overage += d;
      else if (d < 0)
        stats.shortage += -d;
    }
  }
  RowCursor c(db_,
              QStringLiteral("SELECT \"amount\" FROM \"cash_movements\" WHERE \"created_at\" BETWEEN ? AND ?"
                             " AND \"type\" = 'withdraw'"),
              args);
  while (c.next()) {
    stats.withdrawalsTotal += std::abs(c.real(0));
    ++stats.withdrawalsCount;
  }
  return stats;
}
