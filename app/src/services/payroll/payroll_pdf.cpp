/*
 * Builds the payroll report as an A4 document from figures that arrive already worked out; no pay
 * is calculated here. generatePayrollPdf sets the repeating header, adds the period summary, calls
 * addEmployee for each employee and closes with the total. Employees and their movements are JSON,
 * read through str and num, which answer an empty text or zero for a missing key or a wrong type
 * instead of throwing. Parts appear in the order they are added, and headings are tied to what
 * follows them so that a page break does not part them.
 */
#include "services/payroll/payroll_pdf.h"

#include "base/format/date_format.h"
#include "base/format/number_format.h"
#include "base/time/time_source.h"
#include "domain/payroll/payroll_money.h"

namespace payroll_pdf_layout {

using namespace doc;
using json = nlohmann::ordered_json;

const QColor kAccent(0x51, 0x2D, 0xA8);
const QColor kBand(0xF5, 0xF5, 0xF5);
const QColor kBorder(0xE0, 0xE0, 0xE0);
const QColor kSecondary(0x61, 0x61, 0x61);
const QColor kNetBand(0xFA, 0xFA, 0xFA);
const QColor kRemark(0x9E, 0x9E, 0x9E);
const QColor kPositive(0x38, 0x8E, 0x3C);
const QColor kNegative(0xF4, 0x43, 0x36);

Text txt(const QString& s, double size, bool bold = false, QColor color = QColor(0, 0, 0)) {
  return Text(s).size(size).bold(bold).color(color);
}

// `present` reports a key that exists and is not null, whatever its type, so it can be true while
// the text is empty: that holds for "" and also for a number.
QString str(const json& j, const char* key, bool* present = nullptr) {
  const auto it = j.find(key);
  if (present) *present = it != j.end() && !it->is_null();
  if (it == j.end() || !it->is_string()) return QString();
  return QString::fromStdString(it->get<std::string>());
}

// Only JSON numbers count: 120 gives 120.0, while the text "120" gives 0.
double num(const json& j, const char* key) {
  const auto it = j.find(key);
  return (it != j.end() && it->is_number()) ? it->get<double>() : 0.0;
}

// An invalid date gives an empty text, so the field prints blank under its label.
QString dateText(const QDateTime& at, QStringView pattern) {
  return at.isValid() ? formatDateTime(at, pattern) : QString();
}

Block header(const PayrollReportData& data, const PayrollPdfOptions& options, const QDateTime& issued) {
  Column left;
  left.add(txt(data.businessName, 22, true));
  if (!data.address.isEmpty()) left.add(Spacer(4)).add(txt(data.address, 10, false, kSecondary));
  if (!data.phone.isEmpty()) left.add(txt(QStringLiteral("Tel: ") + data.phone, 10, false, kSecondary));
  Column right;
  right.crossAlign(CrossAlign::End);
  right.add(txt(QStringLiteral("REPORTE DE PLANILLA"), 16, true, kAccent).right());
  right.add(txt(QStringLiteral("Periodo #") + QString::number(data.periodId), 14, true).right());
  right.add(txt(QStringLiteral("Emisión: ") + dateText(issued, u"dd/MM/yyyy"), 10, false, kSecondary).right());
  // The two marks are independent; a report that is both a reprint and rebuilt carries both lines.
  if (options.isReprint) right.add(txt(QStringLiteral("REIMPRESIÓN"), 10, true, kAccent).right());
  if (options.rebuilt) right.add(txt(QStringLiteral("RECONSTRUIDO CON DATOS ACTUALES"), 10, true, kAccent).right());
  return Row().flex(left).intrinsic(right).spacing(12);
}

Block infoField(const QString& label, const QString& value) {
  return Column{txt(label, 9, true, kSecondary), Spacer(2), txt(value, 12, true)};
}

// Empty text becomes "-", so a missing note or name is visibly blank rather than looking like a
// broken row.
TableCell cell(const QString& text, bool isHeader) {
  TableCell c(text.isEmpty() ? QStringLiteral("-") : text);
  c.styled(TextStyle{.size = 9, .bold = isHeader, .color = isHeader ? kSecondary : QColor(0, 0, 0)});
  return c;
}

Table movementsTable(const json& movements) {
  // The weights add up to 12, so the detail column gets 3.5 / 12, about 29 % of the width. The
  // header and the rows below must supply five cells in this same order.
  Table t({TableColumn::weighted(2), TableColumn::weighted(2), TableColumn::weighted(3.5), TableColumn::weighted(2.5),
           TableColumn::weighted(2, Align::Right)});
  t.padding(Insets{2, 4, 2, 4}).rowLines(kBand, 0.5);
  t.header({cell(QStringLiteral("FECHA"), true), cell(QStringLiteral("TIPO"), true),
            cell(QStringLiteral("DETALLE"), true), cell(QStringLiteral("AUTORIZADO"), true),
            cell(QStringLiteral("MONTO"), true).alignAs(Align::Right)});
  for (const json& m : movements) {
    // A date that cannot be parsed leaves the optional empty, and the cell then shows "-"; the row
    // itself is still printed.
    const std::optional<QDateTime> at = payroll::parsePayrollDateTime(str(m, "date"));
    const bool negative = m.value("isNegative", false) == true;
    // The sign and the colour come from isNegative alone, and a movement without that key counts
    // as positive. The amount is therefore expected without a sign of its own.
    TableCell amount((negative ? QStringLiteral("-") : QStringLiteral("+")) + formatMoney(num(m, "amount")));
    amount.styled(TextStyle{.size = 9, .color = negative ? kNegative : kPositive}).alignAs(Align::Right).keepWhole();
    t.row({cell(at ? formatDateTime(*at, u"dd/MM HH:mm") : QString(), false), cell(str(m, "type").toUpper(), false),
           cell(str(m, "note"), false), cell(str(m, "auth"), false), amount});
  }
  return t;
}

// The head, table and net band go into the flow one by one, so a long
// movements table breaks between rows instead of pushing the block whole.
void addEmployee(Document& d, const json& e) {
  // Tells a missing position, which prints "Sin cargo", from one that is present but empty, which
  // prints as it is.
  bool hasPosition = false;
  const QString position = str(e, "position", &hasPosition);
  Row head;
  head.flex(Column{txt(str(e, "name").toUpper(), 11, true),
                   txt(hasPosition ? position : QStringLiteral("Sin cargo"), 9, false, kSecondary)});
  head.intrinsic(Column{txt(QStringLiteral("Salario Base"), 8, false, kSecondary).right(),
                        txt(formatMoney(num(e, "baseSalary")), 10, true).right().keepWhole()}
                     .crossAlign(CrossAlign::End));
  Column top;
  top.add(Box(head).fill(kBand).border(kBorder, 1).radius(5).padding(Insets::symmetric(12, 8)));
  top.add(Spacer(8));
  top.add(txt(QStringLiteral("Movimientos durante el periodo:"), 9, true, kSecondary));
  top.add(Spacer(6));
  const json movements = e.value("movements", json::array());
  // A missing key has become an empty array above; null, an object or a plain value is treated the
  // same way, as no movements. Past this test the table can rely on an array.
  if (movements.empty() || !movements.is_array()) {
    top.add(Spacer(8));
    top.add(Text(QStringLiteral("No se registraron movimientos adicionales (vales, bonos, deducciones)."))
                .size(9)
                .italic()
                .color(kRemark));
    top.add(Spacer(8));
    // Tied to the net band that follows, so the employee's name is not left alone at the foot of a
    // page.
    d.add(KeepTogether(top).withNext());
  } else {
    // Here the next block is the table, so the heading stays with the start of it.
    d.add(KeepTogether(top).withNext());
    d.add(movementsTable(movements));
  }
  // One paragraph, so the two blanks after the label stay in the text.
  Row net;
  // The empty block takes the spare width and pushes the net pay to the right edge.
  net.flex(Block());
  // finalPay is printed as given; it is not checked against the base salary and the movements
  // listed above it. A missing value prints as zero.
  net.intrinsic(
      Text::rich({{QStringLiteral("NETO A PAGAR:  "), TextStyle{.size = 10, .bold = true, .color = kSecondary}},
                  {formatMoney(num(e, "finalPay")), TextStyle{.size = 13, .bold = true, .color = kAccent}}})
          .keepWhole());
  d.add(Box(net).fill(kNetBand).border(kBorder, 1).radius(5).padding(Insets::symmetric(12, 8)));
  d.add(Spacer(20));
}

}  // namespace payroll_pdf_layout

// The name depends on the period alone, so a reprint gets the same name as the first issue: period
// 12 gives planilla_periodo_12.pdf.
QString payrollPdfFileName(qint64 periodId) {
  using namespace payroll_pdf_layout;
  return QStringLiteral("planilla_periodo_") + QString::number(periodId) + QStringLiteral(".pdf");
}

doc::Document generatePayrollPdf(const PayrollReportData& data, const PayrollPdfOptions& options) {
  using namespace payroll_pdf_layout;
  // Read once, so the issue date is the same on all sheets.
  const QDateTime issued = options.issuedAt.isValid() ? options.issuedAt : TimeSource::current().localNow();
  Document d(PageSpec::a4(Insets::all(30)));
  d.title(QStringLiteral("Reporte de planilla #") + QString::number(data.periodId));
  const Block head = header(data, options, issued);
  // The block is captured by value because the document is returned and can still need its header
  // after this function has ended. The two numbers passed in are ignored: the header is the same
  // on each sheet.
  d.header([head](int, int) { return head; }, 20);
  // The header names the period on every sheet; the footer numbers them.
  d.sheetMarks(QString());

  Row summary;
  summary.flex(infoField(QStringLiteral("FECHA INICIO"), dateText(data.startDate, u"dd/MM/yyyy")));
  summary.flex(infoField(QStringLiteral("FECHA CORTE"), dateText(data.endDate, u"dd/MM/yyyy")));
  summary.intrinsic(infoField(QStringLiteral("COLABORADORES"), QString::number(data.employees.size())));
  d.add(Box(summary).fill(kBand).border(kBorder, 1).radius(6).padding(12));
  d.add(Spacer(20));
  d.add(KeepTogether(
            Column{txt(QStringLiteral("DETALLE DE NÓMINA"), 14, true), Spacer(4), Rule().thickness(1.5).color(kAccent)})
            .withNext());
  d.add(Spacer(15));
  // With no employees nothing is added here, and the report still shows a count of 0 and the
  // total.
  for (const json& e : data.employees) addEmployee(d, e);
  d.add(Spacer(10));
  Row total;
  total.flex(Block());
  // totalPayroll is taken from the data, not summed from the finalPay values printed above, so the
  // caller must keep the two in agreement.
  total.intrinsic(Text::rich({{QStringLiteral("TOTAL SALARIOS:  "), TextStyle{.size = 16, .bold = true}},
                              {formatMoney(data.totalPayroll), TextStyle{.size = 20, .bold = true, .color = kAccent}}})
                      .keepWhole());
  d.add(Box(total).padding(Insets::symmetric(0, 10)));
  d.add(Spacer(30));
  d.add(txt(QStringLiteral("Generado automáticamente por Tallora POS"), 8, false, kRemark).center());
  return d;
}
