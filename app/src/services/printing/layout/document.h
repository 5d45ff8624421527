#pragma once
// A printed document: a page spec and a flow of blocks, laid out into pages.
//
//   doc::Document d(doc::PageSpec::a4());
//   d.title(QStringLiteral("Reporte")).pageNumberFooter();
//   d.add(doc::Text("REPORTE").size(16).bold());
//   d.add(table);                       // breaks between rows, header repeated
//   doc::LaidOutDocument laid = doc::layoutDocument(d);   // measure
//   QByteArray pdf = doc::renderPdf(laid);                 // paint
//
// On A4 the flow breaks into pages of the page's height; on a roll each page
// (PageBreak starts another) is exactly as tall as its content.

#include "services/printing/layout/blocks.h"

#include <functional>

namespace doc {

// Builds the header or footer of one page, knowing its number and the count.
using PageDecoration = std::function<Block(int pageNumber, int pageCount)>;

// "Página 2 de 5"
QString pageNumberText(int pageNumber, int pageCount);

// How a document that runs over one sheet marks its sheets (see
// Document::sheetMarks).
struct SheetMarks {
  TextStyle nameStyle = TextStyle{.size = 9, .bold = true, .color = QColor(0x61, 0x61, 0x61)};
  TextStyle numberStyle = TextStyle{.size = 8, .color = QColor(0x75, 0x75, 0x75)};
  Align numberAlign = Align::Center;
  bool numberSingleSheet = false;  // "Página 1 de 1" on a document of one sheet too
};

struct Document {
  PageSpec page;
  std::vector<Block> blocks;
  PageDecoration headerBuilder;
  PageDecoration footerBuilder;
  double headerGap = 8;  // between the header and the flow
  double footerGap = 8;  // between the flow and the footer
  QString documentTitle;

  Document() = default;
  explicit Document(PageSpec spec) : page(spec) {}

  Document& add(Block b) {
    blocks.push_back(std::move(b));
    return *this;
  }
  Document& pageBreak();
  Document& header(PageDecoration builder, double gap = 8) {
    headerBuilder = std::move(builder);
    headerGap = gap;
    return *this;
  }
  Document& footer(PageDecoration builder, double gap = 8) {
    footerBuilder = std::move(builder);
    footerGap = gap;
    return *this;
  }
  // A footer line "Página n de N" on every page.
  Document& pageNumberFooter(TextStyle style = TextStyle{.size = 8, .color = QColor(0x75, 0x75, 0x75)},
                             Align align = Align::Center);
  // A loose sheet of a long document can be matched to it: each sheet after
  // the first begins with the document's name ("Factura N° 1234") over a thin
  // rule, and every sheet of a document of more than one ends with "Página k
  // de n". A document that fits one sheet gets neither. An empty name keeps
  // the header the document has (one that already names it on every sheet).
  Document& sheetMarks(QString name, SheetMarks marks = {});
  Document& title(QString t) {
    documentTitle = std::move(t);
    return *this;
  }
};

}  // namespace doc
