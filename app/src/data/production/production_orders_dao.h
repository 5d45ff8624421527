#pragma once
// Data access of `production_orders` and `production_order_items`. Worker
// side: call only inside a unit of work.

#include <QString>

#include <optional>
#include <vector>

class AppDatabase;
struct ProductionOrderItemsCompanion;
struct ProductionOrdersCompanion;
struct ProductionOrderWithItems;

class ProductionOrdersDao {
public:
  explicit ProductionOrdersDao(AppDatabase& db) : db_(db) {}

  // The `limit` newest orders (created_at, then id, descending) with their
  // items, in two queries whatever the number: the items are chosen by a
  // subquery over the same ordered, limited orders, so no list of ids is
  // bound (SQLite refuses more than 32,766 parameters).
  std::vector<ProductionOrderWithItems> getRecentOrders(int limit);
  // One transaction: the order, then its items (order id set to the new id). The new id.
  qint64 createOrder(std::vector<ProductionOrderItemsCompanion> items, ProductionOrdersCompanion order);
  // One transaction: the order's present values written, its items replaced.
  void updateOrder(std::vector<ProductionOrderItemsCompanion> items, ProductionOrdersCompanion order, qint64 orderId);
  // The review: the five review columns, none writing NULL. The rows changed.
  int closeOrder(std::optional<double> leftoverKg, std::optional<QString> notes, qint64 orderId,
                 std::optional<QString> result, std::optional<double> shortageKg, double preparedKg);

private:
  void insertItems(std::vector<ProductionOrderItemsCompanion>& items, qint64 orderId);

  AppDatabase& db_;
};
