#pragma once
// One production order with its items, as the production screens receive it.

#include "store/production/production_order_items_table.h"
#include "store/production/production_orders_table.h"

#include <vector>

struct ProductionOrderWithItems {
  ProductionOrderRow order;
  std::vector<ProductionOrderItemRow> items;  // as the database returned them; may be empty

  bool operator==(const ProductionOrderWithItems&) const = default;
};
