#include "infrastructure/database/daos/reports_dao.h"

#include "infrastructure/database/database_records.h"

std::vector<InventoryStockItemModel> ReportsDao::getCurrentStockReport(bool lowStockOnly, qint64 threshold,
                                                                       std::optional<qint64> categoryId) {
  QString sql = QStringLiteral(
      "SELECT \"p\".\"name\", \"c\".\"name\", \"p\".\"stock\", \"p\".\"cost\" FROM \"products\" AS \"p\""
      " LEFT OUTER JOIN \"categories\" AS \"c\" ON \"c\".\"id\" = \"p\".\"category_id\"");
  SqlArgs args;
  QStringList where;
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
    if (!r.at(1).isNull()) line.categoryName = r.at(1).toText();
    line.stock = r.at(2).toInteger();
    if (!r.at(3).isNull()) line.cost = r.at(3).toReal();
    line.isLowStock = line.stock <= threshold;
    out.push_back(std::move(line));
  }
  return out;
}
