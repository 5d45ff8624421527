#pragma once
// Whether an order still awaits its review. Derived from the order's result,
// never stored; the history file writes it as "pending" or "reviewed".

#include "store/production/production_orders_table.h"

#include <QString>

enum class ProductionOrderReviewStatus { pending, reviewed };

inline QString productionOrderReviewStatusText(ProductionOrderReviewStatus status) {
  return status == ProductionOrderReviewStatus::pending ? QStringLiteral("pending") : QStringLiteral("reviewed");
}

inline bool isPendingReview(const ProductionOrderRow& order) { return !order.result.has_value(); }

inline ProductionOrderReviewStatus reviewStatusOf(const ProductionOrderRow& order) {
  return isPendingReview(order) ? ProductionOrderReviewStatus::pending : ProductionOrderReviewStatus::reviewed;
}
