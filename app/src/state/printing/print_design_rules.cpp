/*
 * Pure functions that turn design settings and window sizes into preview layout; none keeps state,
 * and an unknown text falls to a default instead of failing.
 */
#include "state/printing/print_design_rules.h"

namespace print_design {

QString paperKey(const QString& paperSize) {
  const QString p = paperSize.trimmed().toUpper();
  // A4 is tested first, so a text with both "A4" and "58" gives "a4". " 58mm " gives "ticket_58",
  // while "44mm" or an empty text ends at "ticket_80".
  if (p.contains(u"A4")) return QStringLiteral("a4");
  if (p.contains(u"58")) return QStringLiteral("ticket_58");
  return QStringLiteral("ticket_80");
}

int ticketPreviewWidth(const QString& key) { return key == u"ticket_80" ? 480 : 400; }

double ticketPreviewScale(const QString& key) { return key == u"ticket_80" ? 1.05 : 1.0; }

QString acceptTyping(const QString& current, const QString& typed, int limit) {
  const QString next = current + typed;
  // Typed text is taken whole or not at all: with a limit of 20, adding 3 characters to 18 makes
  // 21, so the 18 stay and nothing is cut.
  return next.size() > limit ? current : next;
}

bool sideBySide(int windowWidth) { return windowWidth >= kSideBySideWidth; }

std::vector<PreviewColumn> invoicePreviewColumns(const BillingPreviewModel& design, bool ticket) {
  std::vector<PreviewColumn> columns;
  // Proportions are relative: on A4 with all columns they sum to 9.5, and hiding the quantity
  // leaves 8, so the product's share grows from 4/9.5 to 4/8.
  columns.push_back({QStringLiteral("Producto"), 4});
  if (design.showQuantity)
    columns.push_back({ticket ? QStringLiteral("Cant") : QStringLiteral("Cant."), ticket ? 2 : 1.5});
  if (design.showUnitPrice)
    columns.push_back({ticket ? QStringLiteral("Precio") : QStringLiteral("P. Unitario"), ticket ? 3.0 : 2.0});
  columns.push_back({ticket ? QStringLiteral("Total") : QStringLiteral("Importe"), ticket ? 3.0 : 2.0});
  return columns;
}

bool showsClosingSummary(const ClosingPreviewModel& d) {
  return d.showTotalSales || d.showTotalReported || d.showDifference || d.showOpeningAmount || d.showAdditions ||
         d.showWithdrawals;
}

BlockAlign businessBlockAlign(const QString& alignment) {
  if (alignment == u"left") return BlockAlign::Left;
  if (alignment == u"right") return BlockAlign::Right;
  return BlockAlign::Center;
}

}  // namespace print_design
