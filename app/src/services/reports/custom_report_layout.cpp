/*
 * Lays out a list of labelled amounts as a printable document, with one form for A4 and another
 * for the roll. PdfGeneratorService::generate settles the paper once and uses that answer for the
 * page, the sheet marks and the content, so the three agree. CustomReportLayout::build sorts the
 * lines through the Sunmi template and passes the groups to a4Content or ticketContent, which
 * return blocks in print order. Both forms leave out empty groups and share the amount text and
 * the label rendering.
 */
#include "services/reports/custom_report_layout.h"

#include "base/format/number_format.h"
#include "services/printing/generic_table_pdf_layout.h"
#include "services/reports/sunmi_report_template.h"

#include <QRegularExpression>
#include <iostream>

namespace {

// These are references rather than copies: binding one does not read the colour, so it does not
// matter whether this file's globals are initialised before those of GenericTablePdfLayout.
const QColor& kPurple = GenericTablePdfLayout::pdfPurple;
const QColor& kLightGrey = GenericTablePdfLayout::pdfGreyLight;
const QColor& kBorderGrey = GenericTablePdfLayout::pdfGreyBorder;
const QColor& kHeaderGrey = GenericTablePdfLayout::pdfGreyHeader;
const QColor& kTextGrey = GenericTablePdfLayout::pdfGreyText;
const QColor kGeneratedGrey(0x9E, 0x9E, 0x9E);
const QColor kRed(0xF4, 0x43, 0x36);
const QString kFont = QStringLiteral("Open Sans");  // both faces

doc::Text text(const QString& s, double size, bool bold = false, QColor color = Qt::black) {
  return doc::Text(s).family(kFont).size(size).bold(bold).color(color);
}

// Wraps the amounts as QVariant because that is what SunmiCustomReportTemplate::group takes. Using
// its rules keeps a line in the same group on the PDF and on the Sunmi ticket, so a change to them
// moves lines in both.
SunmiCustomReportTemplate::Groups groupsOf(const CustomReportLineList& lines) {
  ReportFigures figures;
  for (const auto& [label, amount] : lines) figures.emplace_back(label, QVariant(amount));
  return SunmiCustomReportTemplate::group(figures);
}

doc::Block sectionTitle(const QString& title) {
  return doc::Column{text(title, 12, true, kPurple), doc::Rule().thickness(1.5).color(kPurple)}.spacing(4);
}

// The weights 3 and 1.5 give the concept column two thirds of the width. Amounts are formatted by
// customReportAmountText, so counts and money can stand in the same table.
doc::Block styledTable(const ReportGroup& group, bool highlightNegative) {
  doc::Table t({doc::TableColumn::weighted(3), doc::TableColumn::weighted(1.5, doc::Align::Right)});
  t.header({doc::TableCell("CONCEPTO"), doc::TableCell("MONTO").alignAs(doc::Align::Right)});
  t.headerStyle(doc::TextStyle{.family = kFont, .size = 10, .bold = true});
  t.padding(doc::Insets::all(6)).grid(kBorderGrey, 0.5);
  t.headerBackground = kHeaderGrey;
  for (const auto& [label, amount] : group) {
    // With highlighting on, a label containing "faltante" turns the amount red whatever its sign,
    // and so does an amount below zero: "Faltante" 5000 is red, "Sobrante" 5000 is black. With it
    // off, even negative amounts stay black.
    const bool red = highlightNegative && (label.toLower().contains(QStringLiteral("faltante")) || amount < 0);
    doc::TableCell value(customReportAmountText(label, amount));
    value.styled(doc::TextStyle{.family = kFont, .size = 10, .bold = true, .color = red ? kRed : QColor(Qt::black)})
        .alignAs(doc::Align::Right)
        .keepWhole();
    t.row({doc::TableCell(CustomReportLayout::renderRichLabel(label, 10)), value});
  }
  return t;
}

doc::Block infoField(const QString& label, const QString& value) {
  return doc::Column{text(label, 9, true, kTextGrey), text(value, 12, true, kTextGrey)}.spacing(2);
}

// The business name is printed in capitals here, while the roll prints it as stored. An empty
// address or phone adds no line to the heading.
std::vector<doc::Block> a4Content(const SunmiCustomReportTemplate::Groups& g, const QString& startText,
                                  const QString& endText, const ClosingPreviewModel& s, const QDateTime& now) {
  std::vector<doc::Block> out;
  doc::Column business{text(s.businessName.toUpper(), 20, true)};
  if (!s.address.isEmpty()) business.add(text(s.address, 10, false, kTextGrey));
  if (!s.phone.isEmpty()) business.add(text(QStringLiteral("Tel: ") + s.phone, 10, false, kTextGrey));
  doc::Column heading{text(QStringLiteral("REPORTE PERSONALIZADO"), 16, true, kPurple).right(),
                      text(QStringLiteral("Periodo:"), 10, false, kTextGrey).right(),
                      text(startText + QStringLiteral(" - ") + endText, 12, true).right(),
                      text(QStringLiteral("Generado: ") + now.toString(QStringLiteral("dd/MM HH:mm")), 9, false,
                           kGeneratedGrey)
                          .right()};
  out.push_back(doc::Row().flex(business).intrinsic(heading.crossAlign(doc::CrossAlign::End)));
  out.push_back(doc::Spacer(20));
  out.push_back(
      doc::Box(doc::Row()
                   .flex(infoField(QStringLiteral("REPORTE"), QStringLiteral("Personalizado")))
                   .flex(infoField(QStringLiteral("PERÍODO"), startText + QStringLiteral(" - ") + endText))
                   .flex(infoField(QStringLiteral("GENERADO"), now.toString(QStringLiteral("dd/MM/yyyy HH:mm")))))
          .fill(kLightGrey)
          .border(kBorderGrey, 0.5)
          .radius(6)
          .padding(12));
  out.push_back(doc::Spacer(7));
  out.push_back(doc::Rule().thickness(1).color(kBorderGrey));
  out.push_back(doc::Spacer(10));
  // The flag is passed to styledTable as its highlight switch, so only the cash differences can
  // show red. The table holds pointers into g, which avoids copying the groups and is valid
  // because g outlives the loop.
  const std::tuple<QString, const ReportGroup*, bool> sections[] = {
      {QStringLiteral("RESUMEN OPERATIVO"), &g.summary, false},
      {QStringLiteral("DETALLE POR MÉTODOS DE PAGO"), &g.methods, false},
      {QStringLiteral("CONTROL DE CAJA (DIFERENCIAS)"), &g.cashControl, true}};
  for (const auto& [title, group, highlight] : sections) {
    if (group->empty()) continue;
    out.push_back(doc::KeepTogether(sectionTitle(title)).withNext());
    out.push_back(doc::Spacer(5));
    out.push_back(styledTable(*group, highlight));
    out.push_back(doc::Spacer(20));
  }
  out.push_back(doc::Rule().thickness(0.5).color(kBorderGrey));
  out.push_back(text(QStringLiteral("--- Fin del Reporte ---"), 9, false, kGeneratedGrey).center());
  return out;
}

// Takes no time argument: unlike the A4 page, the roll does not show when the report was
// generated.
std::vector<doc::Block> ticketContent(const SunmiCustomReportTemplate::Groups& g, const QString& startText,
                                      const QString& endText, const ClosingPreviewModel& s) {
  const CustomReportLayout::TicketSizes z = CustomReportLayout::ticketSizes(s.paperSize);
  std::vector<doc::Block> out;
  out.push_back(text(s.businessName, z.name, true).center());
  out.push_back(doc::Spacer(5));
  out.push_back(text(QStringLiteral("REPORTE PERSONALIZADO"), z.heading, true).center());
  out.push_back(text(startText + QStringLiteral(" - ") + endText, z.base).center());
  out.push_back(doc::Spacer(5));
  out.push_back(doc::Rule().thickness(0.5).dashed(3, 3));
  out.push_back(doc::Spacer(5));
  // The flag has another meaning than in a4Content: it says whether a dashed rule follows the
  // section. Cash control goes without one because only the closing text comes after it.
  const std::tuple<QString, const ReportGroup*, bool> sections[] = {
      {QStringLiteral("RESUMEN"), &g.summary, true},
      {QStringLiteral("MÉTODOS DE PAGO"), &g.methods, true},
      {QStringLiteral("CONTROL DE CAJA"), &g.cashControl, false}};
  for (const auto& [title, group, rule] : sections) {
    if (group->empty()) continue;
    out.push_back(text(title, z.heading, true));
    out.push_back(doc::Spacer(2));
    for (const auto& [label, amount] : *group) {
      // The spacing is split above and below the line, so two neighbouring lines stand 1.5 + 1.5 =
      // 3 apart.
      out.push_back(doc::Spacer(1.5));
      // The amount takes the width it needs and the label gets what is left, so a long label gives
      // way to the figure.
      out.push_back(doc::Row()
                        .flex(CustomReportLayout::renderRichLabel(label, z.base))
                        .intrinsic(text(customReportAmountText(label, amount), z.base, true).right().keepWhole())
                        .spacing(4));
      out.push_back(doc::Spacer(1.5));
    }
    out.push_back(doc::Spacer(5));
    if (rule) out.push_back(doc::Rule().thickness(0.5).dashed(3, 3));
  }
  out.push_back(doc::Spacer(15));
  // Two below the base size: 7 normally, 6 when the paper setting contains "44".
  out.push_back(text(QStringLiteral("--- Fin del Reporte ---"), z.base - 2).center());
  out.push_back(text(QStringLiteral("."), 1, false, Qt::white).center());
  return out;
}

}  // namespace

bool customReportIsA4(const QString& paperSize) { return paperSize.trimmed().toLower().contains(QStringLiteral("a4")); }

QString customReportAmountText(const QString& label, double amount) {
  // Lower-casing makes "Cantidad" match in any case, but "(Cant)" must be written exactly so. The
  // conversion to qint64 cuts decimals instead of rounding: a count of 3.9 prints "3".
  // SunmiCustomReportTemplate::section applies the same test, and the two must change together or
  // the PDF and the ticket will show different figures.
  if (label.toLower().contains(QStringLiteral("cantidad")) || label.contains(QStringLiteral("(Cant)")))
    return QString::number(qint64(amount));
  return formatMoneyEs(amount);
}

doc::Text CustomReportLayout::renderRichLabel(const QString& label, double size) {
  // Only digits in brackets at the very end count. The first group is greedy, so "Caja (2) (15)"
  // splits into "Caja (2) " and "15", and only 15 is bold; "Ventas (Cant)" has no digits there and
  // stays plain.
  static const QRegularExpression counted(QStringLiteral("^(.*)\\((\\d+)\\)$"));
  const QRegularExpressionMatch m = counted.match(label);
  const doc::TextStyle normal{.family = kFont, .size = size};
  if (!m.hasMatch()) return doc::Text(label, normal);
  doc::TextStyle bold = normal;
  bold.bold = true;
  // The brackets are put back by hand because the pattern matches them outside its captured
  // groups; the label reads the same as before, only the weight of the digits changes.
  return doc::Text::rich(
      {{m.captured(1) + QStringLiteral("("), normal}, {m.captured(2), bold}, {QStringLiteral(")"), normal}});
}

CustomReportLayout::TicketSizes CustomReportLayout::ticketSizes(const QString& paperSize) {
  return paperSize.contains(QStringLiteral("44")) ? TicketSizes{8, 9, 10} : TicketSizes{9, 10, 12};
}

// The caller decides isA4 and must choose the page to match, since settings.paperSize is read here
// only for the type sizes of the roll. The time given in now affects the A4 form alone.
std::vector<doc::Block> CustomReportLayout::build(const CustomReportLineList& lines, const QString& endText, bool isA4,
                                                  const ClosingPreviewModel& settings, const QString& startText,
                                                  const QDateTime& now) {
  const auto groups = groupsOf(lines);
  return isA4 ? a4Content(groups, startText, endText, settings, now)
              : ticketContent(groups, startText, endText, settings);
}

doc::Document PdfGeneratorService::generate(const CustomReportLineList& lines, const QString& endText,
                                            const ClosingPreviewModel& settings, const QString& startText,
                                            const QDateTime& now) {
  std::cerr << "📄 [Universal PDF] Generando reporte tipo: custom" << std::endl;
  const bool a4 = customReportIsA4(settings.paperSize);
  // The roll is 80 mm whatever the paper; "44" only changes the type sizes.
  doc::Document d(a4 ? doc::PageSpec::a4(doc::Insets::all(40))
                     : doc::PageSpec::roll(doc::kRoll80Width, doc::Insets::all(10)));
  d.title(QStringLiteral("Reporte Personalizado"));
  // The roll is a single page as tall as its content, so marks that repeat on sheets are set for
  // A4 only.
  if (a4) d.sheetMarks(QStringLiteral("Reporte Personalizado · ") + startText + QStringLiteral(" - ") + endText);
  // The vector returned by build lives until the loop ends and has no other user, so its blocks
  // can be moved into the document.
  for (doc::Block& b : CustomReportLayout::build(lines, endText, a4, settings, startText, now)) d.add(std::move(b));
  return d;
}
