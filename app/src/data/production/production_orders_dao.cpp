/*
 * Stores orders together with their items and reads them back as joined values. The writes keep
 * both tables in step by running inside one transaction, with insertItems stamping the order id on
 * each item. Reading runs two queries with the same limit and then groups the items by order in
 * memory.
 */
#include "data/production/production_orders_dao.h"

#include "domain/production/production_order_with_items.h"
#include "store/engine/database_records.h"

#include <unordered_map>

namespace {

const QString kNewestOrders =
    QStringLiteral("SELECT * FROM production_orders ORDER BY created_at DESC, id DESC LIMIT ?");
// The subquery has to keep the same sort and limit as kNewestOrders; if they differed, some orders
// would come back without their items. The outer sort by id returns each order's items in id
// order.
const QString kItemsOfNewestOrders =
    QStringLiteral("SELECT * FROM production_order_items WHERE order_id IN "
                   "(SELECT id FROM production_orders ORDER BY created_at DESC, id DESC LIMIT ?) ORDER BY id");

}  // namespace

std::vector<ProductionOrderWithItems> ProductionOrdersDao::getRecentOrders(int limit) {
  std::vector<ProductionOrderRow> orders =
      ProductionOrderRow::fromRows(db_.customSelect(kNewestOrders, {qint64(limit)}));
  std::vector<ProductionOrderWithItems> out;
  if (orders.empty()) return out;
  std::vector<ProductionOrderItemRow> items =
      ProductionOrderItemRow::fromRows(db_.customSelect(kItemsOfNewestOrders, {qint64(limit)}));
  std::unordered_map<qint64, std::vector<ProductionOrderItemRow>> byOrder;
  for (ProductionOrderItemRow& item : items) byOrder[item.orderId].push_back(std::move(item));
  out.reserve(orders.size());
  // Walks the orders, not the map, because the map has no order of its own. If orders 7 and 6 are
  // read and only 6 has items, 7 comes first with an empty group.
  for (ProductionOrderRow& order : orders) {
    auto it = byOrder.find(order.id);
    std::vector<ProductionOrderItemRow> group;
    if (it != byOrder.end()) group = std::move(it->second);
    out.push_back(ProductionOrderWithItems{std::move(order), std::move(group)});
  }
  return out;
}

void ProductionOrdersDao::insertItems(std::vector<ProductionOrderItemsCompanion>& items, qint64 orderId) {
  for (ProductionOrderItemsCompanion& item : items) item.orderId = orderId;
  db_.insertAll(items);
}

qint64 ProductionOrdersDao::createOrder(std::vector<ProductionOrderItemsCompanion> items,
                                        ProductionOrdersCompanion order) {
  return db_.inTransaction([&] {
    // The order goes in first because its new id is what the items must point to; the callers'
    // placeholder id is overwritten.
    const qint64 id = db_.insert(order);
    insertItems(items, id);
    return id;
  });
}

void ProductionOrdersDao::updateOrder(std::vector<ProductionOrderItemsCompanion> items, ProductionOrdersCompanion order,
                                      qint64 orderId) {
  db_.inTransaction([&] {
    db_.update(order, Where::eq(ProductionOrdersTable::id(), orderId));
    // The old items go before the new ones are inserted, since both carry the same order id and a
    // later delete would remove the new ones too.
    db_.deleteWhere<ProductionOrderItemsTable>(Where::eq(ProductionOrderItemsTable::orderId(), orderId));
    insertItems(items, orderId);
  });
}

int ProductionOrdersDao::closeOrder(std::optional<double> leftoverKg, std::optional<QString> notes, qint64 orderId,
                                    std::optional<QString> result, std::optional<double> shortageKg,
                                    double preparedKg) {
  ProductionOrdersCompanion review;
  review.preparedKg = preparedKg;
  // An empty optional is written as NULL instead of being skipped, so closing an order again
  // clears values left from the earlier review.
  review.result = Value<QString>::fromOptional(std::move(result));
  review.leftoverKg = Value<double>::fromOptional(leftoverKg);
  review.shortageKg = Value<double>::fromOptional(shortageKg);
  review.notes = Value<QString>::fromOptional(std::move(notes));
  return db_.update(review, Where::eq(ProductionOrdersTable::id(), orderId));
}
