#pragma once
// Measures a document and places every block on its pages. The fonts are
// registered on first use (a QGuiApplication must exist). Throws LayoutError.

#include "services/printing/layout/document.h"
#include "services/printing/layout/laid_out_document.h"

namespace doc {

LaidOutDocument layoutDocument(const Document& document);

// The natural width of a block on one line (widest paragraph for text).
double intrinsicWidth(const Block& block);

}  // namespace doc
