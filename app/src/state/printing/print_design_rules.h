#pragma once
// Widget-free rules of the print design editor and its live previews: the
// paper key a design previews on, the typing limits of its text fields, the
// layout switch of the editor, and the columns of the sample invoice table.

#include "domain/printing/billing_preview_model.h"
#include "domain/register/closing_preview_model.h"

#include <QString>

#include <vector>

namespace print_design {

// "a4" when the trimmed, upper-cased paper size is or contains "A4"; else
// "ticket_58" when it contains "58"; else "ticket_80".
QString paperKey(const QString& paperSize);

// Roll previews: 480 wide with fonts × 1.05 for exactly "ticket_80", else 400 at × 1.
int ticketPreviewWidth(const QString& key);
double ticketPreviewScale(const QString& key);

// Characters a field accepts; typing beyond is refused (no counter shown).
inline constexpr int kBusinessNameLimit = 70;
inline constexpr int kPhoneLimit = 20;
inline constexpr int kAddressLimit = 75;
inline constexpr int kFooterLimit = 80;
// The text a field holds after `typed` was typed into `current`: unchanged
// when it would pass the limit.
QString acceptTyping(const QString& current, const QString& typed, int limit);

// Below 1100 logical pixels the editor shows tabs, from there options and
// preview side by side (4 : 5).
inline constexpr int kSideBySideWidth = 1100;
bool sideBySide(int windowWidth);

// A column of the sample invoice table; hiding a column leaves the others'
// proportions as they are.
struct PreviewColumn {
  QString heading;
  double proportion = 1;
};
// A4: Producto 4, Cant. 1.5, P. Unitario 2, Importe 2; ticket: Producto 4,
// Cant 2, Precio 3, Total 3; quantity and unit price only when switched on.
std::vector<PreviewColumn> invoicePreviewColumns(const BillingPreviewModel& design, bool ticket);

// The closing previews show their summary block when any of its lines is on.
bool showsClosingSummary(const ClosingPreviewModel& design);

// Where the business block of the invoice previews stands: "left", "right",
// anything else centred.
enum class BlockAlign { Left, Center, Right };
BlockAlign businessBlockAlign(const QString& alignment);

}  // namespace print_design
