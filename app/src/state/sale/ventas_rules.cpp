/*
 * Pure functions that work out what the sales screen shows from plain values: layout, labels,
 * stock marks and the highlighted search row. They hold no state, so the caller keeps the
 * highlight index and passes it back in with the current row count.
 */
#include "state/sale/ventas_rules.h"

#include "base/format/decimal_parser.h"

#include <algorithm>
#include <cmath>

namespace ventas {

BodySplit bodySplitFor(int width) { return width < 1024 ? BodySplit{6, 4} : BodySplit{7, 3}; }

QString checkoutLabel(double total, bool empty) {
  if (empty) return QStringLiteral("CARRITO VACÍO");
  return QStringLiteral("COBRAR ₡") + QString::number(total, 'f', 2);
}

int gridColumns(double availableWidth) {
  // A width of 500 gives 3 columns, 200 gives 1 and is raised to 2, and 1200 gives 8. A negative
  // width counts as 0 and ends at 2.
  const int quotient = int(std::floor(std::max(0.0, availableWidth) / 140.0));
  return std::clamp(quotient, 2, 8);
}

bool nameReadsAsNumber(const QString& name) {
  // The strict parser also takes surrounding blanks and a sign; a tile name
  // counts only when it is the number itself.
  if (name.isEmpty() || name.trimmed() != name) return false;
  if (name.startsWith(QLatin1Char('-')) || name.startsWith(QLatin1Char('+'))) return false;
  return parseDecimal(name).has_value();
}

QString invoiceNumberText(qint64 number) {
  return QStringLiteral("#") + QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

StockBadge stockBadge(qint64 stock) {
  StockBadge badge;
  badge.text = stock > 0 ? QStringLiteral("Stock: ") + QString::number(stock) : QStringLiteral("Agotado");
  // Text and tone are decided separately: a stock of 3 reads "Stock: 3" but already has the error
  // tone, and 7 is still a warning.
  badge.tone = stock > 7 ? StockTone::success : stock >= 4 ? StockTone::warning : StockTone::error;
  return badge;
}

bool markedOutOfStock(bool settingsLoaded, bool enableInventory, bool blockWhenOutOfStock, qint64 stock) {
  return settingsLoaded && enableInventory && blockWhenOutOfStock && stock < 1;
}

QList<domain::Product> favouritesOf(const QList<domain::Product>& products) {
  QList<domain::Product> out;
  for (const domain::Product& p : products)
    if (p.isActive && p.isFavorite) out.append(p);
  return out;
}

int clampHighlight(int index, int count) {
  if (count <= 0) return -1;
  return index < 0 || index >= count ? 0 : index;
}

int moveHighlight(int index, int step, int count) {
  if (count <= 0) return index;
  if (index < 0 || index >= count) return 0;
  // The remainder of a negative number is negative in C++, hence the added count: from row 0 of 5,
  // step -1 gives -1, then 4.
  return ((index + step) % count + count) % count;
}

int submitIndex(int index, int count) {
  if (count <= 0) return -1;
  return index < 0 || index >= count ? 0 : index;
}

}  // namespace ventas
