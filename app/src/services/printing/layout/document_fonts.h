#pragma once
// The fonts of printed documents, bundled as resources so every machine lays
// text out the same way: Liberation Sans (Helvetica metrics) stands for
// "Helvetica", "Helvetica-Bold", "Helvetica-Oblique" and "Helvetica-BoldOblique";
// Open Sans for "Open Sans" and "assets/fonts/open-sans.regular.ttf".

#include "services/printing/layout/blocks.h"

#include <QFont>

namespace doc {

// Registers the bundled fonts with QFontDatabase once per process (needs a
// QGuiApplication). False when one of them could not be loaded.
bool registerDocumentFonts();

// The font of a style for a device of `dpi` dots per inch; at 72 dpi one
// device unit is one point.
QFont documentFont(const TextStyle& style, double dpi = 72);

// The name a style prints under in dumps: "Helvetica-Bold", "OpenSans", …
QString documentFontName(const TextStyle& style);

}  // namespace doc
