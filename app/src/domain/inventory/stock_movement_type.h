#pragma once
// The kinds of stock movement, in their stored order. Stored as fixed
// lower-case texts; an unknown text reads as an inbound adjustment.

#include <QString>

enum class StockMovementType { sale, purchase, adjustmentIn, adjustmentOut, saleReversal };

struct StockMovementTypeX {
  // The stored text ("sale", "purchase", "adjustment_in", "adjustment_out", "sale_reversal").
  static QString dbValue(StockMovementType type);
  // The Spanish label shown in the kardex.
  static QString label(StockMovementType type);
  // True for the kinds that add to the stock.
  static bool isInbound(StockMovementType type);
  // The kind whose stored text equals `value` exactly; anything else is adjustmentIn.
  static StockMovementType fromDbValue(const QString& value);
  // "StockMovementType." followed by the value's name, for diagnostics.
  static QString toString(StockMovementType type);
};
