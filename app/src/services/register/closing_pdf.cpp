/*
 * Turns a cash register closing record into a PDF, on A4 or on a receipt roll. The paper text
 * picks the page and the presence of work shifts picks the plain or the shift report, which gives
 * four layouts. Each layout first works out its figures with shared routines (method rows,
 * movement sums, shift results) and then turns them into blocks, leaving out sections that are
 * empty or switched off. The layouts keep no state between calls. For the final bytes, the fonts
 * are registered on the calling thread first, and then a worker thread builds and renders the
 * document from its own copies.
 */
#include "services/register/closing_pdf.h"

#include "base/async/detach.h"
#include "services/printing/format_helper.h"
#include "services/printing/layout/document_fonts.h"
#include "services/printing/layout/pdf_renderer.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <cmath>

namespace {

using namespace doc;
using Json = nlohmann::ordered_json;

// Amount comparisons: a cent apart counts as equal even when the doubles
// carry noise (100.01 - 100.00 is 0.0100000000000051).
constexpr double kCent = 0.01;
// Added to the cent in comparisons: 0.0100000000000051 is above 0.01 but below 0.010001, so it
// still counts as equal, while a real gap of 0.02 does not.
constexpr double kNoise = 1e-6;

const QColor kBlack(0, 0, 0);
const QColor kWhite(0xFF, 0xFF, 0xFF);

TextStyle st(double size, bool bold = false, const QColor& color = kBlack, bool italic = false) {
  return TextStyle{.size = size, .bold = bold, .italic = italic, .color = color};
}

// Label and money value with grid lines; a "Diferencia" row not "0.00" in red.
Block summaryTable(const std::vector<std::pair<QString, QString>>& rows, const QColor& lineColor, double labelWeight,
                   double valueWeight, double size, const std::function<bool(const QString&)>& isBold) {
  // Without rows the result is a default block rather than a table with no content.
  if (rows.empty()) return Block();
  Table t({TableColumn::weighted(labelWeight), TableColumn::weighted(valueWeight, Align::Right)});
  t.style(st(size)).grid(lineColor, 0.5).padding(Insets::symmetric(8, 5));
  for (const auto& [label, value] : rows) {
    // The test reads the label and the printed text, not the number. Any label containing the word
    // qualifies, "Diferencia Total" included, so renaming such a row would also lose its red.
    const bool red = label.contains(u"Diferencia") && value != u"0.00";
    const TextStyle s = st(size, isBold(label), red ? closing_pdf::kAlertRed : kBlack);
    t.row({TableCell(label).styled(s), TableCell(value).styled(s).keepWhole()});
  }
  return t;
}

// Returns a reference, so an absent list needs an empty vector that outlives the call; hence the
// static. Otherwise the reference points into the report, which must stay alive while the lines
// are in use.
const std::vector<ClosingMethodLine>& methodLines(const ClosingReport& r) {
  static const std::vector<ClosingMethodLine> none;
  return r.paymentMethods ? *r.paymentMethods : none;
}

const std::vector<ClosingMovementLine>& movementLines(const ClosingReport& r) {
  static const std::vector<ClosingMovementLine> none;
  return r.movementsList ? *r.movementsList : none;
}

QString textOf(const std::optional<QString>& text) { return text.value_or(QString()); }

}  // namespace

// --- shared routines ---------------------------------------------------------------

namespace closing_pdf {

QString money(double amount) { return FormatHelper::money(amount, u""); }


// The sign does not matter: 100.01 against 100.00 is within the limit, while 100.02 against
// 100.00, or the reverse, is beyond it.
bool beyondCent(double amount) { return std::abs(amount) > kCent + kNoise; }

Block infoField(const QString& label, const QString& value, const QColor& labelColor) {
  return Column{Text(label, st(9, true, labelColor)), Spacer(2), Text(value, st(12, true))};
}

// Only right-aligned body cells, the amounts, are kept whole; headings and left-aligned text may
// wrap in a narrow column.
TableCell padText(const QString& text, bool isHeader, bool alignRight) {
  TableCell cell(text);
  cell.styled(st(10, isHeader)).alignAs(alignRight ? Align::Right : Align::Left);
  if (alignRight && !isHeader) cell.keepWhole();
  return cell;
}

Block buildSectionTitle(const QString& text, const QColor& color) {
  return Column{Text(text, st(14, true)), Spacer(3), Rule().thickness(1.5).color(color)};
}

// Bold follows from words in the label, case included. "Ventas Totales (Sistema)" is bold because
// it contains "Total", "Monto de Apertura" because of "Apertura", and "Ingresos de Caja (+)" stays
// plain. Changing a label's wording can therefore change its weight.
Block buildTable(const std::vector<std::pair<QString, QString>>& rows, const QColor& lineColor) {
  return summaryTable(rows, lineColor, 3, 1.5, 11, [](const QString& label) {
    return label.contains(u"Total") || label.contains(u"Diferencia") || label.contains(u"Apertura");
  });
}

// The label keeps its natural width and the value gets the rest, right-aligned and unbroken. User
// names and times go through here as well, so they are kept whole just like amounts.
Block buildTicketRow(const QString& label, const QString& value, const TextStyle& style) {
  return Row().intrinsic(Text(label, style)).flex(Text(value, style).right().keepWhole()).spacing(4);
}

// Each movement gets a row even when fields are absent: a missing type or detail leaves its cell
// empty and a missing amount prints as zero.
Block buildMovementsTable(const std::vector<ClosingMovementLine>& movements, const QColor& lineColor,
                          const QColor& headerColor, const QString& detailHeading) {
  Table t({TableColumn::weighted(1.5), TableColumn::weighted(3.5), TableColumn::weighted(1.5, Align::Right)});
  t.grid(lineColor, 0.5).headerFill(headerColor).padding(Insets::symmetric(6, 4));
  t.header({padText(QStringLiteral("Tipo"), true), padText(detailHeading, true),
            padText(QStringLiteral("Monto"), true, true)});
  for (const ClosingMovementLine& m : movements)
    t.row({padText(m.type.value_or(QString())), padText(m.detail.value_or(QString())),
           padText(money(m.amount.value_or(0)), false, true)});
  return t;
}

// Prepares the payment methods for the plain layouts and the A4 shift layout, in the record's
// order, with absent amounts read as 0.
std::vector<MethodRow> methodRows(const ClosingReport& data) {
  std::vector<MethodRow> rows;
  for (const ClosingMethodLine& m : methodLines(data)) {
    MethodRow r;
    r.expected = m.expected.value_or(0);
    r.counted = m.amount.value_or(0);
    // A method is dropped only when both amounts are exactly 0. One with 0 expected and 5 counted
    // stays, and is flagged because the difference of 5 is beyond a cent.
    if (r.expected == 0 && r.counted == 0) continue;
    r.name = m.name.value_or(QStringLiteral("N/A"));
    r.flagged = beyondCent(r.counted - r.expected);
    rows.push_back(std::move(r));
  }
  return rows;
}

// Adds up every method line, including those methodRows drops; these have 0 expected, so the total
// still agrees with the printed rows. An absent list gives 0.
double expectedTotal(const ClosingReport& data) {
  double sum = 0;
  for (const ClosingMethodLine& m : methodLines(data)) sum += m.expected.value_or(0);
  return sum;
}

// Sorts movements into deposits and withdrawals by words in their type. On A4 a type must match a
// known word of either side, or it is ignored. Under the roll rule everything that is not a
// deposit is a withdrawal: a movement of 50 typed "Ajuste" adds nothing on A4 and 50 to the
// withdrawals on the roll.
MovementSums movementSums(const ClosingReport& data, MovementRule rule) {
  const bool a4 = rule == MovementRule::A4;
  MovementSums sums;
  // An element that is not a map reads as an empty line: it adds 0 either way.
  for (const ClosingMovementLine& m : movementLines(data)) {
    const double amount = m.amount.value_or(0);
    // Lower-cased first, so the matches below hold for any capitals.
    const QString kind = m.type.value_or(QString()).toLower();
    if (kind.contains(u"ingreso") || kind.contains(u"add") || (a4 && kind.contains(u"entrada")))
      sums.deposits += amount;
    else if (!a4 || kind.contains(u"retiro") || kind.contains(u"salida") || kind.contains(u"withdraw"))
      sums.withdrawals += amount;
  }
  // A side whose movements add up to 0 falls back to the record's own total, each side by itself.
  // With listed deposits of 30, no listed withdrawals and a recorded withdrawal total of 20, the
  // result is 30 and 20.
  if (sums.deposits == 0) sums.deposits = data.additions.value_or(0);
  if (sums.withdrawals == 0) sums.withdrawals = data.withdrawals.value_or(0);
  return sums;
}

TicketSizes ticketSizes(const QString& paperSize) {
  // Looks at the paper text directly: any text containing "44" gets its own set of sizes, and all
  // other papers share the defaults of the type.
  if (paperSize.contains(u"44")) return TicketSizes{7, 9, 6, 10};
  return TicketSizes{};
}

namespace {

// The whole number of a shift's "id"; anything else counts 0.
qint64 shiftNumber(const ClosingShiftEntry& shift) {
  bool ok = false;
  const qint64 n = textOf(shift.id).trimmed().toLongLong(&ok);
  return ok ? n : 0;
}

struct LineSums {
  double expected = 0;
  double reported = 0;
};

const std::vector<ClosingShiftCountLine>& shiftLines(const ClosingShiftEntry& shift) {
  static const std::vector<ClosingShiftCountLine> none;
  return shift.details ? *shift.details : none;
}

// Counts every line of the shift, also those cardLines leaves out, so the totals can differ by a
// few cents from the lines printed on the card.
LineSums lineSums(const ClosingShiftEntry& shift) {
  LineSums s;
  for (const ClosingShiftCountLine& line : shiftLines(shift)) {
    s.expected += line.expected.value_or(0);
    s.reported += line.reported.value_or(0);
  }
  return s;
}

// The lines a card prints: expected or counted more than a cent away from 0.
std::vector<ClosingShiftCountLine> cardLines(const ClosingShiftEntry& shift) {
  std::vector<ClosingShiftCountLine> out;
  for (const ClosingShiftCountLine& line : shiftLines(shift))
    if (beyondCent(line.expected.value_or(0)) || beyondCent(line.reported.value_or(0))) out.push_back(line);
  return out;
}

// The difference is counted less expected, so a negative one is a shortage and red, a positive one
// a surplus and blue. Within a cent either way it stays black.
QColor differenceColor(double diff) {
  if (diff < -(kCent + kNoise)) return kAlertRed;
  if (diff > kCent + kNoise) return kSurplusBlue;
  return kBlack;
}

}  // namespace

// Works out sales, difference and note for each shift and returns the shifts ordered by number.
// The cards and the consolidated figures both read these results, so they agree with each other.
// An absent list gives an empty result.
std::vector<WorkedShift> workedShifts(const ClosingReport& data) {
  // Each shift travels with its parsed number, so the sort compares integers and does not parse
  // the ids again.
  std::vector<std::pair<qint64, WorkedShift>> keyed;
  if (data.shiftsList)
    for (const ClosingShiftEntry& shift : *data.shiftsList) {
      WorkedShift w;
      w.shift = shift;
      const LineSums sums = lineSums(shift);
      // The expected amounts hold the opening and the additions and are already reduced by the
      // withdrawals, so sales come from undoing these three. Expected 1,150 with an opening of
      // 200, additions of 50 and withdrawals of 100 gives 1,150 - 200 - 50 + 100 = 1,000.
      w.sales =
          sums.expected - shift.openingAmount.value_or(0) - shift.additions.value_or(0) + shift.withdrawals.value_or(0);
      w.diff = sums.reported - sums.expected;
      // `observation` is read only when `observations` is absent; an `observations` that is
      // present but empty still wins and leaves the shift without a note.
      w.note = shift.observations.value_or(textOf(shift.observation));
      // A note that is just the word "null", in any case, counts as no note.
      if (w.note.toLower() == u"null") w.note.clear();
      keyed.emplace_back(shiftNumber(shift), std::move(w));
    }
  // Numeric order, not text order: ids "10", "2" and "x" come out as "x", "2", "10", since an id
  // that is no whole number counts 0. The sort is stable, so shifts with equal numbers keep the
  // order of the record.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<WorkedShift> out;
  out.reserve(keyed.size());
  for (auto& [n, w] : keyed) out.push_back(std::move(w));
  return out;
}

// Draws one shift for A4 as a bordered card: a shaded band with the figures, then the method
// lines, then the note if there is one. Sales and difference are taken as workedShifts left them.
Block buildShiftCard(const WorkedShift& worked) {
  const ClosingShiftEntry& shift = worked.shift;
  const double diff = worked.diff;
  Row band;
  band.flex(Text(QStringLiteral("Turno #") + textOf(shift.id) + QStringLiteral(" - ") + textOf(shift.user),
                 st(12, true)),
            1.4)
      .flex(Text(textOf(shift.start) + QStringLiteral(" - ") + textOf(shift.end), st(11)).center())
      .intrinsic(Text::rich({{QStringLiteral("Venta: ") + money(worked.sales) + QStringLiteral("   "), st(11)},
                             {QStringLiteral("Dif: "), st(11)},
                             {money(diff), st(11, true, differenceColor(diff))}}))
      .spacing(10)
      .crossAlign(CrossAlign::Center);

  Column card;
  card.add(Box(band).fill(kHeaderShade).padding(Insets::symmetric(10, 7)));
  const std::vector<ClosingShiftCountLine> lines = cardLines(shift);
  // A shift whose lines are all within a cent of zero gets a short notice in place of a table with
  // only a heading.
  if (lines.empty()) {
    card.add(Box(Text(QStringLiteral("Sin movimientos registrados."), st(10, false, kGrey))).padding(10));
  } else {
    Table t({TableColumn::weighted(2), TableColumn::weighted(1, Align::Right), TableColumn::weighted(1, Align::Right)});
    t.grid(kLine, 0.5).headerFill(kShade).padding(Insets::symmetric(6, 3));
    t.header({padText(QStringLiteral("Método"), true), padText(QStringLiteral("Esperado"), true, true),
              padText(QStringLiteral("Reportado"), true, true)});
    for (const ClosingShiftCountLine& line : lines)
      t.row({padText(textOf(line.method)), padText(money(line.expected.value_or(0)), false, true),
             padText(money(line.reported.value_or(0)), false, true)});
    card.add(Box(t).padding(8));
  }
  const QString& note = worked.note;
  if (!note.isEmpty()) {
    card.add(Rule().thickness(0.5).color(kHeaderShade));
    card.add(Box(Row()
                     .intrinsic(Text(QStringLiteral("Nota: "), st(10, true, kAccent)))
                     .flex(Text(note, st(10, false, kBlack, true)))
                     .spacing(3))
                 .padding(Insets::symmetric(10, 6)));
  }
  // Grouped so that the card is not split between two pages. The gap below belongs to the group
  // and so moves with the card.
  return KeepTogether(Column{Box(card).border(kLine, 0.8), Spacer(12)});
}

}  // namespace closing_pdf

using namespace closing_pdf;

// --- blocks the layouts share ------------------------------------------------------

namespace {

struct HeaderValues {
  QString date;
  QString user;
  QString open;
  QString close;
  QString observations;
};

// The fallback texts replace only absent values; a text that is present but empty prints as empty.
// Observations have no fallback, because the layouts leave their section out when the text is
// empty. The user's fallback comes from the layout, as its spelling differs between them.
HeaderValues headerValues(const ClosingReport& data, const QString& userStandIn) {
  return {data.date.value_or(QStringLiteral("--/--/----")), data.userClose.value_or(userStandIn),
          data.openTime.value_or(QStringLiteral("--:--")), data.closeTime.value_or(QStringLiteral("--:--")),
          textOf(data.observations)};
}

// The roll's closing number: "---" when absent or empty.
QString rollNumber(const ClosingReport& data) {
  const QString number = textOf(data.closingNumber);
  return number.isEmpty() ? QStringLiteral("---") : number;
}

// Business data at the left edge; title, report number and date at the right.
Block a4Header(const ClosingPreviewModel& s, const QString& title, const QString& number, const QString& date) {
  Column left;
  left.add(Text(s.businessName, st(22, true)));
  // Address and phone take a line only when filled in, so empty settings leave no gap.
  if (!s.address.isEmpty()) left.add(Text(s.address, st(11, false, kGrey)));
  if (!s.phone.isEmpty()) left.add(Text(QStringLiteral("Tel: ") + s.phone, st(11, false, kGrey)));
  Column right;
  right.add(Text(title, st(18, true, kAccent)).right());
  if (s.showClosingNumber) right.add(Text(QStringLiteral("Reporte #") + number, st(14, true)).right());
  right.add(Text(QStringLiteral("Fecha: ") + date, st(12, false, kGrey)).right());
  // The right column keeps its natural width and the business data gets what remains, so a long
  // business name wraps instead of squeezing the title.
  return Row().flex(left.spacing(3)).intrinsic(right.spacing(3)).spacing(16);
}

Block a4InfoBox(const QString& userLabel, const HeaderValues& v) {
  return Box(Row()
                 .flex(infoField(userLabel, v.user, kGrey))
                 .flex(infoField(QStringLiteral("APERTURA"), v.open, kGrey))
                 .flex(infoField(QStringLiteral("CIERRE"), v.close, kGrey))
                 .spacing(12))
      .fill(kShade)
      .border(kLine, 0.5)
      .radius(4)
      .padding(Insets::symmetric(14, 10));
}

// The blocks every A4 report opens with.
void addA4Opening(std::vector<Block>& blocks, const ClosingPreviewModel& settings, const QString& title,
                  const QString& userLabel, const ClosingReport& data, const HeaderValues& v) {
  // On A4 only an absent number turns into dashes; the roll's rollNumber does the same for an
  // empty one.
  blocks.push_back(a4Header(settings, title, data.closingNumber.value_or(QStringLiteral("---")), v.date));
  blocks.push_back(Spacer(16));
  blocks.push_back(a4InfoBox(userLabel, v));
  blocks.push_back(Rule().thickness(1).color(kLine).margin(14, 0));
}

// A section title that stays on the page where its content begins.
Block a4Section(const QString& title) {
  // withNext ties the title to the block that follows it, so a caller must add the section's
  // content directly after this one. Anything put in between would be what the title stays with.
  return KeepTogether(Column{Spacer(16), buildSectionTitle(title, kAccent), Spacer(8)}).withNext();
}

Block a4MethodTable(const std::vector<MethodRow>& rows) {
  Table t({TableColumn::weighted(2), TableColumn::weighted(1, Align::Right), TableColumn::weighted(1, Align::Right)});
  t.grid(kLine, 0.5).headerFill(kHeaderShade).padding(Insets::symmetric(6, 4));
  t.header({padText(QStringLiteral("Método"), true), padText(QStringLiteral("Esperado"), true, true),
            padText(QStringLiteral("Reportado"), true, true)});
  for (const MethodRow& r : rows) {
    TableCell counted = padText(money(r.counted), false, true);
    // Only the counted amount turns bold and red; the name and the expected amount keep their
    // plain style.
    if (r.flagged) counted.styled(st(10, true, kAlertRed));
    t.row({padText(r.name), padText(money(r.expected), false, true), counted});
  }
  return t;
}

// The gap, the heading and the framed text form one group, so the heading is not parted from its
// text. Callers check for an empty text first; this routine would draw an empty frame.
Block a4Observations(const QString& label, const QString& text) {
  return KeepTogether(Column{Spacer(16), Text(label, st(12, true, kAccent)), Spacer(6),
                             Box(Text(text, st(11, false, kBlack, true))).border(kLine, 0.5).radius(4).padding(10)});
}

// Roll table cells: narrow sides, so a 44 mm amount column holds its amount.
constexpr Insets kTicketCell{0.5, 1, 0.5, 1};
// Right-aligned amounts side by side: a clear gap before each cell, or on a
// narrow roll a full amount meets the next one ("105,850.00105,850.00"). An
// amount the narrower cell cannot hold moves under its row whole.
constexpr Insets kTicketAmountCell{2.5, 1, 0.5, 1};

Block dashedDivider() { return Rule().thickness(0.5).color(kBlack).dashed(3, 3).margin(4, 4); }
Block solidDivider() { return Rule().thickness(0.5).color(kBlack).margin(4, 4); }

// Without a number line the header simply closes up. The date line is printed exactly as given, so
// a caller that wants a "Fecha: " label must put it in, as the plain roll does and the shift roll
// does not.
Block ticketHeader(const ClosingPreviewModel& settings, const TicketSizes& z, bool withPhone, const QString& title,
                   const std::optional<QString>& numberLine, const QString& dateLine) {
  Column c;
  c.add(Text(settings.businessName, st(z.name, true)).center());
  if (!settings.address.isEmpty()) c.add(Text(settings.address, st(z.small)).center());
  if (withPhone && !settings.phone.isEmpty())
    c.add(Text(QStringLiteral("Tel: ") + settings.phone, st(z.small)).center());
  c.add(Text(title, st(z.title, true)).center());
  if (numberLine) c.add(Text(*numberLine, st(z.base, true)).center());
  c.add(Text(dateLine, st(z.base)).center());
  return c.spacing(1);
}

// Name, expected and counted in small type, without lines, 2 : 1.2 : 1.2.
Block ticketMethodTable(const std::vector<std::array<QString, 3>>& rows, const std::vector<bool>& bold, double small) {
  // `bold` must have an entry for each row, since it is indexed with the row's number and not
  // checked. Callers fill both vectors in the same pass. Bold applies only to the counted amount.
  Table t(
      {TableColumn::weighted(2), TableColumn::weighted(1.2, Align::Right), TableColumn::weighted(1.2, Align::Right)});
  t.style(st(small)).headerStyle(st(small, true)).padding(kTicketCell);
  t.header({QStringLiteral("Método"), QStringLiteral("Esp."), QStringLiteral("Rep.")});
  for (std::size_t i = 0; i < rows.size(); ++i)
    t.row(
        {rows[i][0], TableCell(rows[i][1]).keepWhole(), TableCell(rows[i][2]).styled(st(small, bold[i])).keepWhole()});
  return t;
}

// A small-type table whose header row is underlined by a dashed line: the
// header is a table of its own over the same columns.
void addUnderlinedTable(Column& page, const std::vector<TableColumn>& columns, std::vector<TableCell> head,
                        std::vector<std::vector<TableCell>> rows, double small, double spaceBelowHeader,
                        Insets cell = kTicketCell) {
  // Both tables must use the same columns and the same cell padding, or the headings would no
  // longer stand over their amounts.
  Table header(columns);
  header.style(st(small, true)).padding(cell);
  header.row(std::move(head));
  Table body(columns);
  body.style(st(small)).padding(cell);
  for (auto& r : rows) body.row(std::move(r));
  page.add(header);
  page.add(Rule().thickness(0.5).color(kBlack).dashed(3, 3).margin(0.5, 1.5));
  // A gap of 0 adds no spacer at all: the shift cards pass 0, the movements list passes 2.
  if (spaceBelowHeader > 0) page.add(Spacer(spaceBelowHeader));
  page.add(body);
}

Block ticketEnd() {
  // The final dot is 1 pt high and white, so it does not show on the paper but still adds a line
  // of content below the end mark.
  return Column{Spacer(8), Text(QStringLiteral("*** FIN REPORTE ***"), st(8)).center(),
                Text(QStringLiteral("."), st(1, false, kWhite)).center()};
}

// The figures of the report with shifts.
struct Consolidated {
  double sales = 0;
  double expected = 0;
  double counted = 0;
  MovementSums movements;
  // Worked out on demand from the two totals, so it cannot disagree with them. Negative means that
  // less was counted than expected.
  double difference() const { return counted - expected; }
};

// Combines the shifts for the day. Take two shifts without additions or withdrawals: expected 300
// with an opening of 100 gives sales of 200, expected 450 with an opening of 150 gives 300,
// together 500. Taking the first opening from the total of 750 would give 650 instead.
Consolidated consolidate(const ClosingReport& data, const std::vector<WorkedShift>& shifts) {
  Consolidated c;
  for (const WorkedShift& shift : shifts) {
    // The sum of the shifts' own sales: each shift's expected amounts hold its
    // own opening, so working the total out of the expected total would count
    // every later shift's opening as sales.
    c.sales += shift.sales;
    const LineSums sums = lineSums(shift.shift);
    c.expected += sums.expected;
    c.counted += sums.reported;
  }
  // Movements come from the report's own list, not from the shifts. Both shift layouts go through
  // here, so A4 also follows the roll rule in the report with shifts.
  c.movements = movementSums(data, MovementRule::Roll);
  return c;
}

// The roll's version of the shift card, fed by the same worked figures and the same choice of
// lines. The difference is bold but not coloured.
Block ticketShiftCard(const WorkedShift& worked, const TicketSizes& z) {
  const ClosingShiftEntry& shift = worked.shift;
  Column card;
  card.add(Box(Row()
                   .flex(Text(QStringLiteral("#") + textOf(shift.id) + QStringLiteral(" ") + textOf(shift.user),
                              st(z.small, true)))
                   .intrinsic(Text(textOf(shift.start) + QStringLiteral("-") + textOf(shift.end), st(z.small)))
                   .spacing(3))
               .fill(kHeaderShade)
               .padding(Insets::symmetric(3, 2)));
  card.add(Box(Row()
                   .flex(Text(QStringLiteral("Venta: ") + money(worked.sales), st(z.small)))
                   .intrinsic(Text(QStringLiteral("Dif: ") + money(worked.diff), st(z.small, true)))
                   .spacing(3))
               .padding(Insets::symmetric(3, 2)));
  const std::vector<ClosingShiftCountLine> lines = cardLines(shift);
  // A shift without printable lines gets no table and, unlike the A4 card, no notice either.
  if (!lines.empty()) {
    std::vector<std::vector<TableCell>> rows;
    for (const ClosingShiftCountLine& line : lines)
      rows.push_back({textOf(line.method),
                      TableCell(money(line.expected.value_or(0))).styled(st(z.small, false, kGrey)).keepWhole(),
                      TableCell(money(line.reported.value_or(0))).keepWhole()});
    // The table takes the card's whole width: a narrow roll's amounts need it.
    Column table;
    addUnderlinedTable(table,
                       {TableColumn::weighted(1.8), TableColumn::weighted(1.1, Align::Right),
                        TableColumn::weighted(1.1, Align::Right)},
                       {QStringLiteral("Método"), QStringLiteral("Esp."), QStringLiteral("Rep.")}, std::move(rows),
                       z.small, 0, kTicketAmountCell);
    card.add(Box(table).padding(Insets{0.5, 0, 0.5, 2}));
  }
  const QString& note = worked.note;
  if (!note.isEmpty()) {
    card.add(Rule().thickness(0.3).color(kLine));
    card.add(
        Box(Text(QStringLiteral("Nota: ") + note, st(z.small, false, kBlack, true))).padding(Insets::symmetric(3, 2)));
  }
  return Column{Box(card).border(kLine, 0.5), Spacer(4)};
}

}  // namespace

// --- paper ---------------------------------------------------------------------------

ClosingPaper closingPaper(const QString& paperSize) {
  // The first match wins, so the order matters for a text that names several sizes. Spaces and
  // capitals are ignored: " A4 " is A4 and "58mm" the 58 roll. An empty or unknown text ends up as
  // the 80 roll.
  const QString p = paperSize.trimmed().toLower();
  if (p.contains(u"a4")) return ClosingPaper::A4;
  if (p.contains(u"58")) return ClosingPaper::Roll58;
  if (p.contains(u"44")) return ClosingPaper::Roll44;
  return ClosingPaper::Roll80;
}

doc::PageSpec closingPageSpec(const QString& paperSize) {
  switch (closingPaper(paperSize)) {
    case ClosingPaper::A4:
      return PageSpec::a4(Insets::all(40));
    case ClosingPaper::Roll58:
      return PageSpec::roll(kRoll58Width, Insets::all(mmToPt(2)));
    case ClosingPaper::Roll44:
      return PageSpec::roll(kRoll44Width, Insets::all(mmToPt(2)));
    case ClosingPaper::Roll80:
      // Leaves the switch for the return below, which also gives the function a result for a value
      // no case names.
      break;
  }
  return PageSpec::roll(kRoll80Width, Insets::symmetric(mmToPt(6.5), mmToPt(2)));
}

// --- the plain report --------------------------------------------------------------

std::vector<doc::Block> buildA4Layout(const ClosingPreviewModel& settings, const ClosingReport& data) {
  const HeaderValues v = headerValues(data, QStringLiteral("Admin"));
  // The A4 rule ignores movements of unknown type, so these sums can differ from the roll's for
  // the same record.
  const MovementSums sums = movementSums(data, MovementRule::A4);

  std::vector<Block> blocks;
  addA4Opening(blocks, settings, data.reportTitle.value_or(QStringLiteral("CIERRE DE CAJA")),
               QStringLiteral("RESPONSABLE"), data, v);

  std::vector<std::pair<QString, QString>> rows;
  rows.emplace_back(QStringLiteral("Ventas Totales (Sistema)"), money(data.totalSales.value_or(0)));
  rows.emplace_back(QStringLiteral("Monto de Apertura"), money(data.openingAmount.value_or(0)));
  // The setting only decides whether a zero row is shown: a deposit total above 0 prints even when
  // the setting is off. The withdrawals below work the same way.
  if (sums.deposits > 0 || settings.showAdditions)
    rows.emplace_back(QStringLiteral("Ingresos de Caja (+)"), money(sums.deposits));
  if (sums.withdrawals > 0 || settings.showWithdrawals)
    rows.emplace_back(QStringLiteral("Retiros de Caja (-)"), money(sums.withdrawals));
  // This total is added up from the method lines, while the reported total in the next row is the
  // record's own figure.
  rows.emplace_back(QStringLiteral("Total Esperado"), money(expectedTotal(data)));
  rows.emplace_back(QStringLiteral("Total Reportado (Caja)"), money(data.totalReported.value_or(0)));
  // A4 prints the record's own difference; the roll works it out.
  rows.emplace_back(QStringLiteral("Diferencia"), money(data.difference.value_or(0)));
  blocks.push_back(a4Section(QStringLiteral("RESUMEN GENERAL")));
  blocks.push_back(buildTable(rows, kLine));

  const std::vector<MethodRow> methods = methodRows(data);
  // The title and its table are added together or not at all, so a section without rows leaves no
  // lone heading.
  if (settings.showPaymentMethodsDetail && !methods.empty()) {
    blocks.push_back(a4Section(QStringLiteral("DETALLE POR MÉTODO DE PAGO")));
    blocks.push_back(a4MethodTable(methods));
  }
  const std::vector<ClosingMovementLine>& movements = movementLines(data);
  if (!movements.empty()) {
    blocks.push_back(a4Section(QStringLiteral("DETALLE DE MOVIMIENTOS DE CAJA")));
    blocks.push_back(buildMovementsTable(movements, kLine, kHeaderShade, QStringLiteral("Detalle / Motivo")));
  }
  if (!v.observations.isEmpty()) blocks.push_back(a4Observations(QStringLiteral("Observaciones:"), v.observations));
  return blocks;
}

doc::Block buildTicketLayout(const ClosingPreviewModel& settings, const ClosingReport& data) {
  // One set of sizes serves the whole ticket, from the header to the small tables.
  const TicketSizes z = ticketSizes(settings.paperSize);
  const TextStyle base = st(z.base);
  const TextStyle baseBold = st(z.base, true);
  const HeaderValues v = headerValues(data, QStringLiteral("admin"));
  // These two figures feed the total rows and the difference, so the three always fit together:
  // 500 expected and 480 counted print -20, whatever difference the record holds.
  const double expected = expectedTotal(data);
  const double counted = data.totalReported.value_or(0);
  const MovementSums sums = movementSums(data, MovementRule::Roll);

  Column page;
  // With the closing number switched off the header receives no number line, which is not the same
  // as "---" for a number that is missing.
  page.add(ticketHeader(settings, z, true, data.reportTitle.value_or(QStringLiteral("REPORTE CAJA")),
                        settings.showClosingNumber ? std::optional<QString>(QStringLiteral("# ") + rollNumber(data))
                                                   : std::nullopt,
                        QStringLiteral("Fecha: ") + v.date));
  page.add(dashedDivider());
  if (settings.showUsers) page.add(buildTicketRow(QStringLiteral("Cajero:"), v.user, base));
  if (settings.showOpenCloseTime) {
    page.add(buildTicketRow(QStringLiteral("Inicio:"), v.open, base));
    page.add(buildTicketRow(QStringLiteral("Fin:"), v.close, base));
  }
  page.add(dashedDivider());

  page.add(Text(QStringLiteral("RESUMEN GENERAL"), baseBold));
  if (settings.showTotalSales)
    page.add(buildTicketRow(QStringLiteral("Ventas Totales:"), money(data.totalSales.value_or(0)), base));
  if (settings.showOpeningAmount)
    page.add(buildTicketRow(QStringLiteral("Fondo Apertura:"), money(data.openingAmount.value_or(0)), base));
  // Deposits and withdrawals print here even when they are 0; no setting controls them.
  page.add(buildTicketRow(QStringLiteral("Ingresos (+):"), money(sums.deposits), base));
  page.add(buildTicketRow(QStringLiteral("Retiros (-):"), money(sums.withdrawals), base));
  page.add(solidDivider());
  page.add(buildTicketRow(QStringLiteral("Total Esperado:"), money(expected), baseBold));
  if (settings.showTotalReported) page.add(buildTicketRow(QStringLiteral("Total Reportado:"), money(counted), base));
  if (settings.showDifference)
    page.add(buildTicketRow(QStringLiteral("Diferencia:"), money(counted - expected), baseBold));
  page.add(dashedDivider());

  const std::vector<MethodRow> methods = methodRows(data);
  if (settings.showPaymentMethodsDetail && !methods.empty()) {
    std::vector<std::array<QString, 3>> rows;
    std::vector<bool> bold;
    // Rows and bold marks are filled side by side, which keeps them the same length as
    // ticketMethodTable needs.
    for (const MethodRow& r : methods) {
      rows.push_back({r.name, money(r.expected), money(r.counted)});
      bold.push_back(r.flagged);
    }
    page.add(Text(QStringLiteral("MÉTODOS DE PAGO"), baseBold));
    page.add(ticketMethodTable(rows, bold, z.small));
    page.add(dashedDivider());
  }

  const std::vector<ClosingMovementLine>& movements = movementLines(data);
  if (settings.showMovementsDetail && !movements.empty()) {
    std::vector<std::vector<TableCell>> rows;
    // Absent texts become empty cells and an absent amount 0. The amount is kept whole, while type
    // and detail may wrap in their narrow columns.
    for (const ClosingMovementLine& m : movements)
      rows.push_back({textOf(m.type), textOf(m.detail), TableCell(money(m.amount.value_or(0))).keepWhole()});
    page.add(Text(QStringLiteral("MOVIMIENTOS DE CAJA"), baseBold));
    addUnderlinedTable(
        page, {TableColumn::weighted(1.3), TableColumn::weighted(2.2), TableColumn::weighted(1.5, Align::Right)},
        {QStringLiteral("Tipo"), QStringLiteral("Detalle"), QStringLiteral("Monto")}, std::move(rows), z.small, 2);
    page.add(dashedDivider());
  }

  if (settings.showObservations && !v.observations.isEmpty()) {
    page.add(Text(QStringLiteral("OBSERVACIONES:"), baseBold));
    page.add(Text(v.observations, st(z.small, false, kBlack, true)));
  }
  page.add(ticketEnd());
  return page.spacing(1.5);
}

// --- the report with work shifts ---------------------------------------------------

std::vector<doc::Block> buildA4ShiftsLayout(const ClosingPreviewModel& settings, const ClosingReport& data) {
  const HeaderValues v = headerValues(data, QStringLiteral("Admin"));
  // Worked out once and used for both the consolidated figures and the cards below, so the sum of
  // the printed shift sales matches the total, apart from rounding.
  const std::vector<WorkedShift> shifts = workedShifts(data);
  const Consolidated c = consolidate(data, shifts);

  std::vector<Block> blocks;
  // The title is fixed for this report; the record's own title is not used.
  addA4Opening(blocks, settings, QStringLiteral("CIERRE CON TURNOS"), QStringLiteral("ADMIN CIERRE"), data, v);

  std::vector<std::pair<QString, QString>> rows;
  rows.emplace_back(QStringLiteral("Ventas Totales (Turnos)"), money(c.sales));
  if (settings.showOpeningAmount)
    rows.emplace_back(QStringLiteral("Monto Apertura (Caja)"), money(data.openingAmount.value_or(0)));
  rows.emplace_back(QStringLiteral("Ingresos Totales (+)"), money(c.movements.deposits));
  rows.emplace_back(QStringLiteral("Retiros Totales (-)"), money(c.movements.withdrawals));
  rows.emplace_back(QStringLiteral("Total Esperado"), money(c.expected));
  rows.emplace_back(QStringLiteral("Total Reportado"), money(c.counted));
  rows.emplace_back(QStringLiteral("Diferencia Total"), money(c.difference()));
  blocks.push_back(a4Section(QStringLiteral("CONSOLIDADO GLOBAL DEL DÍA")));
  // Unlike buildTable, only the difference row is bold here, so "Total Esperado" and "Ventas
  // Totales (Turnos)" stay plain.
  blocks.push_back(
      summaryTable(rows, kLine, 2, 1, 10, [](const QString& label) { return label.contains(u"Diferencia"); }));

  const std::vector<MethodRow> methods = methodRows(data);
  if (settings.showPaymentMethodsDetail && !methods.empty()) {
    blocks.push_back(a4Section(QStringLiteral("MÉTODOS DE PAGO (CONSOLIDADO)")));
    blocks.push_back(a4MethodTable(methods));
  }
  const std::vector<ClosingMovementLine>& movements = movementLines(data);
  if (settings.showMovementsDetail && !movements.empty()) {
    blocks.push_back(a4Section(QStringLiteral("MOVIMIENTOS DE CAJA")));
    blocks.push_back(buildMovementsTable(movements, kLine, kHeaderShade));
  }

  // The first card is grouped with the section title, so the title cannot be left alone at the
  // foot of a page; later cards stand by themselves and may move to the next page one at a time.
  // Without shifts the loop does not run and no title appears.
  for (std::size_t i = 0; i < shifts.size(); ++i) {
    if (i == 0)
      blocks.push_back(KeepTogether(
          Column{Spacer(16), buildSectionTitle(QStringLiteral("DETALLE DE TURNOS (ARQUEO INDIVIDUAL)"), kAccent),
                 Spacer(10), buildShiftCard(shifts[i])}));
    else
      blocks.push_back(buildShiftCard(shifts[i]));
  }

  if (settings.showObservations && !v.observations.isEmpty())
    blocks.push_back(a4Observations(QStringLiteral("Observaciones Generales:"), v.observations));
  return blocks;
}

doc::Block buildTicketShiftsLayout(const ClosingPreviewModel& settings, const ClosingReport& data) {
  const TicketSizes z = ticketSizes(settings.paperSize);
  const TextStyle base = st(z.base);
  const TextStyle baseBold = st(z.base, true);
  const HeaderValues v = headerValues(data, QStringLiteral("Admin"));
  const std::vector<WorkedShift> shifts = workedShifts(data);
  // The total rows below come from the shifts' lines and not from the record's reported total or
  // difference; only the opening amount is read from the record directly.
  const Consolidated c = consolidate(data, shifts);

  Column page;
  page.add(ticketHeader(settings, z, false, QStringLiteral("CIERRE CON TURNOS"),
                        QStringLiteral("# ") + rollNumber(data), v.date));
  page.add(dashedDivider());
  if (settings.showUsers) page.add(buildTicketRow(QStringLiteral("Admin Cierre:"), v.user, base));
  if (settings.showOpenCloseTime) {
    page.add(buildTicketRow(QStringLiteral("Apertura:"), v.open, base));
    page.add(buildTicketRow(QStringLiteral("Cierre:"), v.close, base));
  }
  page.add(dashedDivider());

  page.add(Text(QStringLiteral("CONSOLIDADO GLOBAL"), baseBold));
  page.add(buildTicketRow(QStringLiteral("Ventas Totales:"), money(c.sales), base));
  if (settings.showOpeningAmount)
    page.add(buildTicketRow(QStringLiteral("Apertura (Caja):"), money(data.openingAmount.value_or(0)), base));
  page.add(buildTicketRow(QStringLiteral("Ingresos (+):"), money(c.movements.deposits), base));
  page.add(buildTicketRow(QStringLiteral("Retiros (-):"), money(c.movements.withdrawals), base));
  page.add(solidDivider());
  page.add(buildTicketRow(QStringLiteral("Total Esperado:"), money(c.expected), base));
  page.add(buildTicketRow(QStringLiteral("Total Reportado:"), money(c.counted), base));
  page.add(buildTicketRow(QStringLiteral("Diferencia:"), money(c.difference()), baseBold));
  page.add(dashedDivider());

  page.add(Text(QStringLiteral("ARQUEO POR TURNO"), baseBold));
  page.add(Spacer(2));
  // The cards follow the order set by workedShifts, by shift number.
  for (const WorkedShift& shift : shifts) page.add(ticketShiftCard(shift, z));
  page.add(dashedDivider());

  // The consolidated methods print the record's texts as they stand.
  std::vector<std::array<QString, 3>> methodTexts;
  std::vector<bool> bold;
  for (const ClosingMethodLine& m : methodLines(data)) {
    const double expected = m.expected.value_or(0);
    const double counted = m.amount.value_or(0);
    // Skipping and marking repeat the rules of methodRows, which is not used here because it holds
    // numbers and not the record's texts. A change to either rule has to be made in both places. A
    // missing name prints empty here, not as "N/A".
    if (expected == 0 && counted == 0) continue;
    methodTexts.push_back({textOf(m.name), m.expectedText(), m.amountText()});
    bold.push_back(beyondCent(counted - expected));
  }
  if (settings.showPaymentMethodsDetail && !methodTexts.empty()) {
    page.add(Text(QStringLiteral("MÉTODOS (CONSOLIDADO)"), baseBold));
    page.add(ticketMethodTable(methodTexts, bold, z.small));
    page.add(dashedDivider());
  }

  if (settings.showObservations && !v.observations.isEmpty()) {
    page.add(Text(QStringLiteral("OBSERVACIONES GENERALES:"), baseBold));
    page.add(Text(v.observations, st(z.small, false, kBlack, true)));
  }
  page.add(ticketEnd());
  return page.spacing(1.5);
}

// --- the document ----------------------------------------------------------------

doc::Document generateClosingPreviewPdf(const ClosingPreviewModel& settings, const std::optional<ClosingReport>& data) {
  // Without data the demo report is laid out, so a preview of the settings still has content to
  // show.
  const ClosingReport report = data ? *data : ClosingReport::demo();
  doc::Document d(closingPageSpec(settings.paperSize));
  d.title(QStringLiteral("Cierre de caja"));
  // Decides both the sheet marks' title and the layout, so the two cannot differ about the kind of
  // report.
  const bool shifts = report.hasShifts();
  if (closingPaper(settings.paperSize) == ClosingPaper::A4) {
    // Repeats the choice the A4 layouts make for their own heading, so that the marks and the
    // heading carry the same title. The texts and fallbacks must be kept in step with them.
    const QString title =
        shifts ? QStringLiteral("CIERRE CON TURNOS") : report.reportTitle.value_or(QStringLiteral("CIERRE DE CAJA"));
    d.sheetMarks(title + QStringLiteral(" · Reporte #") + report.closingNumber.value_or(QStringLiteral("---")) +
                 QStringLiteral(" · ") + report.date.value_or(QStringLiteral("--/--/----")));
    // A4 returns a list of blocks, added one by one so that they can flow over several pages. The
    // list is a temporary that lives until the loop ends, which is why its blocks can be moved
    // out.
    for (Block& b : shifts ? buildA4ShiftsLayout(settings, report) : buildA4Layout(settings, report))
      d.add(std::move(b));
  } else {
    // A roll layout is a single block that holds the whole ticket.
    d.add(shifts ? buildTicketShiftsLayout(settings, report) : buildTicketLayout(settings, report));
  }
  return d;
}

// Settings and report are taken by value because a coroutine can be suspended while its caller
// goes on; references might then point to objects that are gone.
QCoro::Task<QByteArray> renderClosingPdf(ClosingPreviewModel settings, ClosingReport data) {
  // Carries either the finished bytes or the text of an error; a set `error` means that the bytes
  // are empty and not to be used.
  struct Rendered {
    QByteArray bytes;
    std::optional<QString> error;
  };
  // Exceptions do not cross the thread: the error travels as text and is
  // thrown again here.
  // The worker owns its own copies; the future is a named local, as every
  // awaited task here. The bundled faces are registered here, on this thread.
  registerDocumentFonts();
  QFuture<Rendered> rendering = QtConcurrent::run([settings, data] {
    try {
      return Rendered{doc::renderPdf(generateClosingPreviewPdf(settings, data)), std::nullopt};
    } catch (...) {
      return Rendered{{}, currentExceptionText()};
    }
  });
  // Suspends the coroutine until the worker is done instead of blocking the calling thread.
  const Rendered rendered = co_await std::move(rendering);
  // The caller gets a runtime_error with the original text; the original exception type is not
  // preserved.
  if (rendered.error) throw std::runtime_error(rendered.error->toStdString());
  co_return rendered.bytes;
}
