/*
 * Builds the blocks of a table report in two shapes: an A4 page with a real table, and a narrow
 * ticket where each row becomes a stack of "title: cell" lines. Nothing is placed on a page here;
 * the functions return blocks in reading order for the caller to add to a document. Column widths
 * are the one thing measured beforehand, from the titles and cells.
 */
#include "services/printing/generic_table_pdf_layout.h"

#include "services/printing/layout/document_layout.h"

#include <algorithm>

namespace {

using L = GenericTablePdfLayout;

// The regular face stands for bold as well, so no weight is asked for.
doc::Text face(const QString& s, double size, const QColor& color = QColor(Qt::black)) {
  // The family is named on each text because the default style is Helvetica.
  return doc::Text(s).family(QStringLiteral("Open Sans")).size(size).color(color);
}

doc::TextStyle faceStyle(double size) { return doc::TextStyle{.family = QStringLiteral("Open Sans"), .size = size}; }

doc::Block infoField(const QString& label, const QString& value) {
  return doc::Column{face(label, 9, L::pdfGreyText), face(value, 12)}.spacing(2);
}

// Used both in the column weights and as the table's real padding; the two must stay equal, or the
// weights no longer reflect the room a cell needs.
constexpr double kCellPad = 6;

}  // namespace

doc::Block GenericTablePdfLayout::buildSectionTitle(const QString& title) {
  return doc::Column{face(title, 14), doc::Rule().thickness(1.5).color(pdfPurple)}.spacing(4);
}

doc::Table GenericTablePdfLayout::buildA4Table(const QStringList& columnTitles, const TableRows& rows) {
  // Each column's weight is its widest text, bounded so that one long name
  // cannot squeeze the others to nothing.
  std::vector<double> widths(columnTitles.size(), 0);
  // Measures at size 10, the size the header and body styles use below. Cells beyond the last
  // title are ignored.
  auto widen = [&](qsizetype i, const QString& s) {
    if (i < qsizetype(widths.size())) widths[i] = std::max(widths[i], doc::intrinsicWidth(face(s, 10)));
  };
  for (qsizetype i = 0; i < columnTitles.size(); ++i) widen(i, columnTitles[i]);
  doc::Table table;
  table.rows.reserve(rows.size());
  // Made rows are made here, once: measured and handed to their cells.
  for (const QStringList& row : rows) {
    for (qsizetype i = 0; i < row.size(); ++i) widen(i, row[i]);
    std::vector<doc::TableCell> cells;
    cells.reserve(size_t(columnTitles.size()));
    // Each row gets exactly one cell per title: a short row is filled up with empty cells, and
    // extra cells are dropped.
    for (qsizetype i = 0; i < columnTitles.size(); ++i) cells.emplace_back(i < row.size() ? row[i] : QString());
    table.row(std::move(cells));
  }
  // The padding on both sides is added before the bounds apply: a widest text of 50 gives 62, one
  // of 5 gives 17 and is raised to 24, one of 300 gives 312 and is cut to 220. These are weights,
  // not points, so the columns share the available width in these proportions.
  for (const double w : widths)
    table.columns.push_back(doc::TableColumn::weighted(std::clamp(w + 2 * kCellPad, 24.0, 220.0)));
  std::vector<doc::TableCell> header;
  for (const QString& t : columnTitles) header.emplace_back(t);
  // The header style is set explicitly because a table's default header style is bold Helvetica.
  table.header(header).headerStyle(faceStyle(10)).style(faceStyle(10)).headerFill(pdfGreyHeader);
  return table.grid(pdfGreyBorder, 0.5).padding(kCellPad).repeatHeader(false);
}

std::vector<doc::Block> GenericTablePdfLayout::buildA4(const QString& address, const QString& businessName,
                                                       const QString& phone, const QStringList& columnTitles,
                                                       const TableRows& rows, const QString& subtitle,
                                                       const QString& title) {
  doc::Column left{face(businessName, 22)};
  if (!address.isEmpty()) left.add(doc::Spacer(4)).add(face(address, 11, pdfGreyText));
  if (!phone.isEmpty()) left.add(face(QStringLiteral("Tel: ") + phone, 11, pdfGreyText));
  doc::Column right{face(title.toUpper(), 18, pdfPurple).right(), face(subtitle, 11, pdfGreyText).right()};
  // The default Stretch would give each text the full column width; End gives it its natural width
  // and places it at the right edge.
  right.crossAlign(doc::CrossAlign::End);

  std::vector<doc::Block> out;
  // The title side takes its natural width first and the business name gets the rest, so a long
  // name wraps instead of pushing the title.
  out.push_back(doc::Row().flex(left).intrinsic(right).spacing(12));
  out.push_back(doc::Spacer(20));
  // The three fields have equal weight, so each gets a third of the width left after the two gaps.
  out.push_back(doc::Box(doc::Row()
                             .flex(infoField(QStringLiteral("REPORTE"), title))
                             .flex(infoField(QStringLiteral("PERÍODO"), subtitle))
                             .flex(infoField(QStringLiteral("REGISTROS"), QString::number(rows.size())))
                             .spacing(8))
                    .fill(pdfGreyLight)
                    .border(pdfGreyBorder, 0.5)
                    .radius(6)
                    .padding(12));
  out.push_back(doc::Spacer(7));
  out.push_back(doc::Rule().thickness(1).color(pdfGreyBorder));
  out.push_back(doc::Spacer(10));
  out.push_back(doc::KeepTogether(buildSectionTitle(QStringLiteral("DETALLE"))).withNext());
  out.push_back(doc::Spacer(8));
  out.push_back(buildA4Table(columnTitles, rows));
  return out;
}

// With four titles and three cells, three lines are made. A row without cells still gets its
// closing space and rule.
doc::Block GenericTablePdfLayout::buildTicketRow(const QStringList& columnTitles, const QStringList& row) {
  doc::Column lines;
  const qsizetype n = std::min(columnTitles.size(), row.size());
  for (qsizetype i = 0; i < n; ++i) {
    lines.add(face(columnTitles[i] + QStringLiteral(": ") + row[i], 8.5));
    lines.add(doc::Spacer(1));
  }
  lines.add(doc::Spacer(4));
  lines.add(doc::Rule().thickness(0.5).color(pdfGreyBorder));
  return lines;
}

// Each row is preceded by its own space, so a report without rows goes from the heading rule
// straight to the closing line, which then shows a count of 0.
std::vector<doc::Block> GenericTablePdfLayout::buildTicket(const QString& businessName, const QStringList& columnTitles,
                                                           const TableRows& rows, const QString& subtitle,
                                                           const QString& title) {
  std::vector<doc::Block> out;
  out.push_back(face(businessName, 12).center());
  out.push_back(doc::Spacer(2));
  out.push_back(face(title.toUpper(), 10).center());
  out.push_back(face(subtitle, 8, pdfGreyText).center());
  out.push_back(doc::Spacer(8));
  out.push_back(doc::Rule().thickness(0.5).color(pdfGreyBorder));
  for (const QStringList& row : rows) {
    out.push_back(doc::Spacer(6));
    out.push_back(buildTicketRow(columnTitles, row));
  }
  out.push_back(doc::Spacer(10));
  out.push_back(
      face(QStringLiteral("--- Fin del Reporte (") + QString::number(rows.size()) + QStringLiteral(") ---"), 8)
          .center());
  return out;
}
