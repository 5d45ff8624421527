#pragma once
// One stock movement as the kardex shows it.

#include "domain/inventory/stock_movement_type.h"

#include <QDateTime>
#include <QString>
#include <optional>

struct StockMovementModel {
  qint64 id = 0;
  qint64 productId = 0;
  StockMovementType type = StockMovementType::adjustmentIn;
  qint64 quantity = 0;  // as given; the direction comes from the type
  qint64 previousStock = 0;
  qint64 newStock = 0;
  std::optional<qint64> userId;
  std::optional<QString> note;
  QDateTime createdAt;
  std::optional<QString> productName;
  std::optional<QString> userName;  // none without a user or when the user is gone

  friend bool operator==(const StockMovementModel&, const StockMovementModel&) = default;
};
