#pragma once
// The one PDF layout of every table report (stock, kardex, products, profit,
// the inventory printer's test): a flowing A4 document or one long roll ticket.
// Every text is in the bundled Open Sans regular face, which serves for bold
// too.
//
//   d.add(GenericTablePdfLayout::buildA4(address, name, phone, titles, rows, subtitle, title));

#include "services/printing/layout/blocks.h"
#include "services/printing/table_rows.h"

#include <QList>
#include <QStringList>
#include <vector>

class GenericTablePdfLayout {
public:
  // Shared with the custom sales report's layout.
  static inline const QColor pdfPurple{0x51, 0x2D, 0xA8};      // title, section rule
  static inline const QColor pdfGreyText{0x61, 0x61, 0x61};    // secondary texts
  static inline const QColor pdfGreyBorder{0xBD, 0xBD, 0xBD};  // borders, rules, dividers
  static inline const QColor pdfGreyHeader{0xEE, 0xEE, 0xEE};  // the table's title row
  static inline const QColor pdfGreyLight{0xF5, 0xF5, 0xF5};   // the summary box

  // Header, summary box ("REPORTE", "PERÍODO", "REGISTROS"), "DETALLE" and the
  // table as a top-level block, so its rows flow over the pages; an empty
  // address or phone leaves its line out.
  static std::vector<doc::Block> buildA4(const QString& address, const QString& businessName, const QString& phone,
                                         const QStringList& columnTitles, const TableRows& rows,
                                         const QString& subtitle, const QString& title);
  // Centred heading, one block of "title: cell" lines per row, and
  // "--- Fin del Reporte (n) ---".
  static std::vector<doc::Block> buildTicket(const QString& businessName, const QStringList& columnTitles,
                                             const TableRows& rows, const QString& subtitle, const QString& title);

  static doc::Block buildSectionTitle(const QString& title);
  // Column titles once, on the first page only; widths follow the contents.
  // Each row is read once.
  static doc::Table buildA4Table(const QStringList& columnTitles, const TableRows& rows);
  // Lines only where both a column title and a cell exist.
  static doc::Block buildTicketRow(const QStringList& columnTitles, const QStringList& row);
};
