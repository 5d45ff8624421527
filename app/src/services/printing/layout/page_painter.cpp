/*
 * Replays a page's items in order on a QPainter, so later items cover earlier ones. Fonts are
 * built once per style and reused, and the pen and font last set for text are remembered between
 * items to skip needless changes. The image version prepares a white canvas and a scale, then goes
 * through the same painting code.
 */
#include "services/printing/layout/page_painter.h"

#include "services/printing/layout/document_fonts.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <deque>

namespace doc {

void paintPage(QPainter& painter, const LaidOutPage& page) {
  registerDocumentFonts();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  // Fonts are built for the resolution of the device; without a device, one point counts as one
  // pixel.
  const double dpi = painter.device() ? painter.device()->logicalDpiY() : 72;

  // Few styles per page: a short list beats hashing styles.
  std::deque<std::pair<TextStyle, QFont>> fonts;  // references stay valid as it grows
  // Colour is left out of the match because it goes into the pen: red and black text of one style
  // share a font. Each style has one entry, so comparing addresses below is enough to see a font
  // change.
  auto fontFor = [&](const TextStyle& s) -> const QFont& {
    for (const auto& [style, font] : fonts)
      if (style.size == s.size && style.bold == s.bold && style.italic == s.italic && style.family == s.family)
        return font;
    fonts.emplace_back(s, documentFont(s, dpi));
    return fonts.back().second;
  };

  // State changes cost the PDF engine output of their own: only make real ones.
  const QFont* currentFont = nullptr;
  QColor textColor;
  bool textPen = false;
  for (const LaidItem& item : page.items) {
    if (const auto* t = std::get_if<TextItem>(&item)) {
      const QFont& font = fontFor(t->style);
      if (&font != currentFont) {
        painter.setFont(font);
        currentFont = &font;
      }
      if (!textPen || t->style.color != textColor) {
        painter.setPen(t->style.color);
        textColor = t->style.color;
        textPen = true;
      }
      painter.drawText(t->origin, t->text);
    } else if (const auto* r = std::get_if<RectItem>(&item)) {
      // Shapes replace the pen, so the next text run must set its own again even if its colour has
      // not changed.
      textPen = false;
      painter.setBrush(r->fill.isValid() ? QBrush(r->fill) : QBrush(Qt::NoBrush));
      // Qt draws a pen of width 0 as a one-pixel line, so a zero stroke width has to become no pen
      // at all.
      if (r->stroke.isValid() && r->strokeWidth > 0) {
        QPen pen(r->stroke, r->strokeWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
      } else {
        painter.setPen(Qt::NoPen);
      }
      if (r->radius > 0)
        painter.drawRoundedRect(r->rect, r->radius, r->radius);
      else
        painter.drawRect(r->rect);
    } else if (const auto* l = std::get_if<LineItem>(&item)) {
      textPen = false;
      QPen pen(l->color, l->width);
      pen.setCapStyle(Qt::FlatCap);
      // A dash of 3 and a gap of 2 on a 0.5 line become the pattern 6, 4. The width check avoids
      // dividing by zero.
      if (l->dash > 0 && l->width > 0) {
        // Qt measures dash patterns in line widths.
        pen.setDashPattern({l->dash / l->width, std::max(l->gap, 0.01) / l->width});
      }
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      painter.drawLine(l->from, l->to);
    }
  }
  painter.restore();
}

QImage renderPageImage(const LaidOutPage& page, double pixelsPerPoint) {
  // Rounding up keeps the last partial pixel: 595.28 points at scale 2 give 1191 pixels. At least
  // one pixel each way keeps the image from being null.
  const QSize px(std::max(1, int(std::ceil(page.size.width() * pixelsPerPoint))),
                 std::max(1, int(std::ceil(page.size.height() * pixelsPerPoint))));
  QImage image(px, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.scale(pixelsPerPoint, pixelsPerPoint);
  paintPage(painter, page);
  painter.end();
  return image;
}

}  // namespace doc
