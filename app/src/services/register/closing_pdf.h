#pragma once
// The closing report document: one register closing or work-shift report
// (ClosingReport) laid out after the closing print design, as a flowing
// A4 document or a roll ticket of 80, 58 or 44 mm; with one card per shift
// when the report carries a non-empty "shiftsList".
//
//   doc::Document d = generateClosingPreviewPdf(settings, report);   // not yet rendered
//   doc::Document demo = generateClosingPreviewPdf(settings);        // the design's test print
//
// Amounts are read by the number rule (closingNumber: a text with a thousands
// comma counts 0) and printed with "#,##0.00" without a currency symbol.
// Builders throw only on a document that cannot be made; their callers catch.

#include "domain/register/closing_preview_model.h"
#include "domain/register/closing_report_data.h"
#include "services/printing/layout/document.h"

#include <QByteArray>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

enum class ClosingPaper { A4, Roll80, Roll58, Roll44 };

// The paper of `paperSize` trimmed and in lower case: containing "a4" → A4,
// else "58" → 58 mm, else "44" → 44 mm, else 80 mm.
ClosingPaper closingPaper(const QString& paperSize);
// A4 with 40 pt margins; rolls as tall as their content, 6.5 mm × 2 mm
// margins on 80 mm and 2 mm all round on 58 and 44 mm.
doc::PageSpec closingPageSpec(const QString& paperSize);

// One document: A4 flowing onto as many pages as it needs, or one roll page.
// Without data it is the demo report.
doc::Document generateClosingPreviewPdf(const ClosingPreviewModel& settings,
                                        const std::optional<ClosingReport>& data = std::nullopt);

// The document's PDF bytes, laid out and rendered on a worker thread so a
// long report does not hold the screen; a failure reaches the caller with
// the renderer's message.
QCoro::Task<QByteArray> renderClosingPdf(ClosingPreviewModel settings, ClosingReport data);

// The plain report: the A4 blocks in order, and the roll's one column.
std::vector<doc::Block> buildA4Layout(const ClosingPreviewModel& settings, const ClosingReport& data);
doc::Block buildTicketLayout(const ClosingPreviewModel& settings, const ClosingReport& data);
// The report with work shifts ("CIERRE CON TURNOS").
std::vector<doc::Block> buildA4ShiftsLayout(const ClosingPreviewModel& settings, const ClosingReport& data);
doc::Block buildTicketShiftsLayout(const ClosingPreviewModel& settings, const ClosingReport& data);

// Routines shared by the closing documents and the later A4 documents
// (payroll, reports).
namespace closing_pdf {

inline const QColor kAccent{0x51, 0x2D, 0xA8};       // titles, section underlines, note labels
inline const QColor kGrey{0x61, 0x61, 0x61};         // secondary texts
inline const QColor kShade{0xF5, 0xF5, 0xF5};        // information box
inline const QColor kHeaderShade{0xEE, 0xEE, 0xEE};  // table header rows
inline const QColor kLine{0xBD, 0xBD, 0xBD};         // lines
inline const QColor kAlertRed{0xF4, 0x43, 0x36};     // differences
inline const QColor kSurplusBlue{0x21, 0x96, 0xF3};  // a shift counted above expected

using Json = nlohmann::ordered_json;

// Money text without symbol: "1,234.50", "-0.00" for -0.001.
QString money(double amount);
// Amounts that differ by more than a cent (0.01 itself does not count).
bool beyondCent(double amount);

// A left-aligned column: the label (9 pt bold, in `labelColor`), 2 pt, the value (12 pt bold).
doc::Block infoField(const QString& label, const QString& value, const QColor& labelColor);
// An A4 table cell: 10 pt, bold for a header, right-aligned (and kept whole) or left-aligned.
doc::TableCell padText(const QString& text, bool isHeader = false, bool alignRight = false);
// 14 pt bold text over a full-width 1.5 pt line in `color`.
doc::Block buildSectionTitle(const QString& text, const QColor& color);
// The A4 summary: label and value, grid lines, 3 : 1.5, 11 pt, values right;
// rows naming "Total", "Diferencia" or "Apertura" bold, a "Diferencia" not
// "0.00" in red. No rows: an empty block.
doc::Block buildTable(const std::vector<std::pair<QString, QString>>& rows, const QColor& lineColor);
// A roll row: the label at the left, the value right-aligned in the rest; an
// amount the rest cannot hold goes on its own line instead of being cut.
doc::Block buildTicketRow(const QString& label, const QString& value, const doc::TextStyle& style);
// The A4 movements table: grid, 1.5 : 3.5 : 1.5, shaded header "Tipo",
// `detailHeading`, "Monto"; one row per element of `movements`.
doc::Block buildMovementsTable(const std::vector<ClosingMovementLine>& movements, const QColor& lineColor,
                               const QColor& headerColor, const QString& detailHeading = QStringLiteral("Detalle"));

// A "paymentMethods" element that prints: a record whose expected or counted
// amount is not 0.
struct MethodRow {
  QString name;
  double expected = 0;
  double counted = 0;
  bool flagged = false;  // counted and expected more than a cent apart
};
std::vector<MethodRow> methodRows(const ClosingReport& data);
// The sum of the expected amounts of "paymentMethods".
double expectedTotal(const ClosingReport& data);

// Deposits and withdrawals from "movementsList", each replaced by the
// record's "additions" / "withdrawals" when it sums to exactly 0. The A4 rule
// takes records whose kind names a deposit ("ingreso", "add", "entrada") or a
// withdrawal ("retiro", "salida", "withdraw") and skips the rest; the roll
// rule (also the shifts layouts' and the Sunmi ticket's) counts every element
// that is not a deposit as a withdrawal.
struct MovementSums {
  double deposits = 0;
  double withdrawals = 0;
};
enum class MovementRule { A4, Roll };
MovementSums movementSums(const ClosingReport& data, MovementRule rule);

// Font sizes of the roll: 44 mm ones when `paperSize`, as stored, contains "44".
struct TicketSizes {
  double base = 9;
  double title = 10;
  double small = 8;
  double name = 12;
};
TicketSizes ticketSizes(const QString& paperSize);

// One shift of "shiftsList" with what its cards print: its sales worked out
// of its count lines (expected less opening and deposits, plus withdrawals),
// the counted less the expected, and its note ("observations", else the older
// "observation"; "null" as text counts as none).
struct WorkedShift {
  ClosingShiftEntry shift;
  double sales = 0;
  double diff = 0;
  QString note;
};
// The shifts sorted by their whole-number id (anything else counts 0).
std::vector<WorkedShift> workedShifts(const ClosingReport& data);
// The A4 card of one worked shift, kept whole on one page.
doc::Block buildShiftCard(const WorkedShift& shift);

}  // namespace closing_pdf
