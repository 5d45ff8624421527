/*
 * Gives each kind of stock movement its stored text, label, direction and diagnostic name, and
 * turns stored text back into a kind. fromDbValue compares against dbValue, so both directions
 * share one set of texts. A new kind needs a case in each switch, an entry in the fromDbValue list
 * and a decision in isInbound.
 */
#include "domain/inventory/stock_movement_type.h"

// Changing one of these texts would make rows already stored with the old one read back as
// adjustmentIn.
QString StockMovementTypeX::dbValue(StockMovementType type) {
  switch (type) {
    case StockMovementType::sale:
      return QStringLiteral("sale");
    case StockMovementType::purchase:
      return QStringLiteral("purchase");
    case StockMovementType::adjustmentIn:
      return QStringLiteral("adjustment_in");
    case StockMovementType::adjustmentOut:
      return QStringLiteral("adjustment_out");
    case StockMovementType::saleReversal:
      return QStringLiteral("sale_reversal");
  }
  // Reached only by a value outside the enumerators, such as a cast number; it agrees with the
  // fallback in fromDbValue.
  return QStringLiteral("adjustment_in");
}

QString StockMovementTypeX::label(StockMovementType type) {
  switch (type) {
    case StockMovementType::sale:
      return QStringLiteral("Venta");
    case StockMovementType::purchase:
      return QStringLiteral("Compra / Entrada");
    case StockMovementType::adjustmentIn:
      return QStringLiteral("Ajuste (+)");
    case StockMovementType::adjustmentOut:
      return QStringLiteral("Ajuste (-)");
    case StockMovementType::saleReversal:
      return QStringLiteral("Reversión de venta");
  }
  return QString();
}

// A movement's quantity carries no direction, so this decides it. Any kind not listed counts as
// outbound.
bool StockMovementTypeX::isInbound(StockMovementType type) {
  return type == StockMovementType::purchase || type == StockMovementType::adjustmentIn ||
         type == StockMovementType::saleReversal;
}

StockMovementType StockMovementTypeX::fromDbValue(const QString& value) {
  // The comparison is case-sensitive: "Sale" matches nothing and becomes adjustmentIn, which
  // isInbound then counts as adding stock.
  for (StockMovementType t : {StockMovementType::sale, StockMovementType::purchase, StockMovementType::adjustmentIn,
                              StockMovementType::adjustmentOut, StockMovementType::saleReversal})
    if (dbValue(t) == value) return t;
  return StockMovementType::adjustmentIn;
}

QString StockMovementTypeX::toString(StockMovementType type) {
  switch (type) {
    case StockMovementType::sale:
      return QStringLiteral("StockMovementType.sale");
    case StockMovementType::purchase:
      return QStringLiteral("StockMovementType.purchase");
    case StockMovementType::adjustmentIn:
      return QStringLiteral("StockMovementType.adjustmentIn");
    case StockMovementType::adjustmentOut:
      return QStringLiteral("StockMovementType.adjustmentOut");
    case StockMovementType::saleReversal:
      return QStringLiteral("StockMovementType.saleReversal");
  }
  return QString();
}
