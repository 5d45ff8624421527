/*
 * Writes stock movements and reads them back, either as plain rows of one invoice or as models
 * joined with product and user names. The filtered read builds its SQL piece by piece, adding a
 * condition and its bound values together so that placeholders and arguments stay in step. The
 * watch reruns that same read without paging, so its results follow the same filter and order
 * rules.
 */
#include "infrastructure/database/daos/stock_movements_dao.h"

#include "infrastructure/database/database_records.h"
#include "infrastructure/database/watch.h"
#include "infrastructure/database/tables/inventory/stock_movements_table.h"

qint64 StockMovementsDao::insertMovement(const StockMovementsCompanion& movement) { return db_.insert(movement); }

std::vector<StockMovement> StockMovementsDao::getInvoiceMovements(qint64 invoiceId, StockMovementType type) {
  return db_.selectFrom<StockMovement>()
      .where(Where::eq(StockMovementsTable::referenceInvoiceId(), invoiceId))
      .where(Where::eq(StockMovementsTable::type(), StockMovementTypeX::dbValue(type)))
      .orderBy(StockMovementsTable::id())
      .get();
}

std::vector<StockMovementModel> StockMovementsDao::getMovements(const StockMovementFilter& filter) {
  // A limit of -1 means no LIMIT clause, so every match is returned.
  return getMovements(filter, 0, -1);
}

std::vector<StockMovementModel> StockMovementsDao::getMovements(const StockMovementFilter& filter, qint64 offset,
                                                                qint64 limit) {
  // The left join keeps a movement whose user is null or gone; the inner join needs the product
  // row. The loop below reads columns by position, so this select list and the indexes 0 to 10
  // must change together.
  QString sql = QStringLiteral(
      "SELECT \"m\".\"id\", \"m\".\"product_id\", \"m\".\"type\", \"m\".\"quantity\", \"m\".\"previous_stock\","
      " \"m\".\"new_stock\", \"m\".\"user_id\", \"m\".\"note\", \"m\".\"created_at\", \"p\".\"name\","
      " \"u\".\"username\" FROM \"stock_movements\" AS \"m\""
      " INNER JOIN \"products\" AS \"p\" ON \"p\".\"id\" = \"m\".\"product_id\""
      " LEFT OUTER JOIN \"users\" AS \"u\" ON \"u\".\"id\" = \"m\".\"user_id\"");
  QStringList conditions;
  SqlArgs args;
  // BETWEEN includes both ends. The condition needs both bounds; a single one adds no date limit.
  if (filter.from && filter.to) {
    conditions << QStringLiteral("\"m\".\"created_at\" BETWEEN ? AND ?");
    args.emplace_back(*filter.from);
    args.emplace_back(*filter.to);
  }
  // An empty list means all products. Three ids give IN (?, ?, ?), with three values appended in
  // the same order.
  if (!filter.productIds.isEmpty()) {
    QStringList marks;
    for (qint64 id : filter.productIds) {
      marks << QStringLiteral("?");
      args.emplace_back(id);
    }
    conditions << QStringLiteral("\"m\".\"product_id\" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
  }
  if (filter.type) {
    conditions << QStringLiteral("\"m\".\"type\" = ?");
    args.emplace_back(StockMovementTypeX::dbValue(*filter.type));
  }
  if (!conditions.isEmpty()) sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
  // Movements of the same second (a sale's lines) in the order they were written,
  // as before the date had its index.
  sql += QStringLiteral(" ORDER BY \"m\".\"created_at\" DESC, \"m\".\"id\" ASC");
  // Offset 50 with limit 25 skips 50 rows and returns up to 25. With a negative limit the offset
  // is not used either.
  if (limit >= 0) {
    sql += QStringLiteral(" LIMIT ? OFFSET ?");
    args.emplace_back(limit);
    args.emplace_back(offset);
  }

  const QueryRows rows = db_.customSelect(sql, args);
  std::vector<StockMovementModel> out;
  out.reserve(rows.size());
  for (const QueryRow& r : rows) {
    StockMovementModel m;
    m.id = r.at(0).toInteger();
    m.productId = r.at(1).toInteger();
    m.type = StockMovementTypeX::fromDbValue(r.at(2).toText());
    m.quantity = r.at(3).toInteger();
    m.previousStock = r.at(4).toInteger();
    m.newStock = r.at(5).toInteger();
    if (!r.at(6).isNull()) m.userId = r.at(6).toInteger();
    if (!r.at(7).isNull()) m.note = r.at(7).toText();
    m.createdAt = r.at(8).toDateTime();
    if (!r.at(9).isNull()) m.productName = r.at(9).toText();
    if (!r.at(10).isNull()) m.userName = r.at(10).toText();
    out.push_back(std::move(m));
  }
  return out;
}

std::shared_ptr<Watch<std::vector<StockMovementModel>>> StockMovementsDao::watchMovements(AppDatabase& db,
                                                                                         StockMovementFilter filter) {
  // The set names each table the SQL reads, so a renamed product or user also triggers a rerun.
  // The filter is captured by value because the query runs again after this call returns.
  return db.watch<std::vector<StockMovementModel>>(
      QSet<QString>{QStringLiteral("stock_movements"), QStringLiteral("products"), QStringLiteral("users")},
      [filter](AppDatabase& d) { return d.member<StockMovementsDao>().getMovements(filter); });
}
