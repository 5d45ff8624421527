#pragma once
// Paints a laid-out page with any QPainter: the PDF writer, a widget, an image.
// Coordinates are points; the caller sets the painter's transform (for example
// scale(pixelsPerPoint)) before calling. Fonts are sized for the painter's
// device, so text keeps its measured width at any resolution.

#include "services/printing/layout/laid_out_document.h"

#include <QImage>

class QPainter;

namespace doc {

void paintPage(QPainter& painter, const LaidOutPage& page);

// The page on a white image at `pixelsPerPoint` (1.0: 72 dpi).
QImage renderPageImage(const LaidOutPage& page, double pixelsPerPoint);

}  // namespace doc
