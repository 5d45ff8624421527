#pragma once
// The sales screen's rules that need no widget: the body split, the pay
// button's label, the grid's columns, the header's texts, the stock badge and
// the search highlight.

#include "base/state/provider_container.h"
#include "domain/catalog/catalog_product.h"

#include <QList>
#include <QString>
#include <optional>

namespace ventas {

// Left column and cart panel parts of the body: 6 : 4 below 1024, 7 : 3 from it.
struct BodySplit {
  int left = 7;
  int right = 3;
};
BodySplit bodySplitFor(int width);

// "COBRAR ₡12345.50" (two decimals, no grouping, the colón whatever the
// currency), or "CARRITO VACÍO".
QString checkoutLabel(double total, bool empty);

// clamp(⌊width / 140⌋, 2, 8).
int gridColumns(double availableWidth);
// Whether a tile name reads as a decimal number ("500", "2.5") and is drawn large.
bool nameReadsAsNumber(const QString& name);

// "#000042"; a longer number is shown whole.
QString invoiceNumberText(qint64 number);

enum class StockTone { success, warning, error };
struct StockBadge {
  QString text;
  StockTone tone = StockTone::error;
};
// "Stock: n" (above 0) or "Agotado"; success above 7, warning 4–7, error at 3 or less.
StockBadge stockBadge(qint64 stock);

// Whether a grid tile is dimmed with "SIN STOCK".
bool markedOutOfStock(bool settingsLoaded, bool enableInventory, bool blockWhenOutOfStock, qint64 stock);

// The favourites of the grid: active and favourite, in catalogue order.
QList<domain::Product> favouritesOf(const QList<domain::Product>& products);

// The drop-down shows the first eight results; the highlight stays within them.
inline constexpr int kDropdownRows = 8;

// The highlight after a rebuild over `count` shown rows: −1 without rows, a
// position outside returns to 0, one inside is kept.
int clampHighlight(int index, int count);
// One step (+1 / −1) wrapping both ways; an index outside goes to 0.
int moveHighlight(int index, int step, int count);
// The row Enter takes: the highlighted one, or the first; −1 without rows.
int submitIndex(int index, int count);

}  // namespace ventas
