#pragma once
// PDF bytes of a laid-out document, painted with QPdfWriter at 72 dpi so one
// device unit is one point. Page sizes come out exact to the hundredth of a
// point (pdfinfo reports 226.77 for an 80 mm roll), each page its own size.

#include "services/printing/layout/document.h"
#include "services/printing/layout/laid_out_document.h"

#include <QByteArray>

namespace doc {

// Throws LayoutError when the PDF cannot be painted.
QByteArray renderPdf(const LaidOutDocument& document);
// Lays the document out and renders it.
QByteArray renderPdf(const Document& document);

}  // namespace doc
